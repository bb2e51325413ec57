#include "tesk/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using tesk::Vector3f;

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

TEST(Vector3f, ComponentsKeepTheirOrderAndIndex) {
  Vector3f v(1.0f, 2.0f, 3.0f);
  v[1] = 5.0f;
  v.z() = 7.0f;
  EXPECT_EQ(1.0f, v[0]);
  EXPECT_EQ(5.0f, v.y());
  EXPECT_EQ(7.0f, v[2]);
}

TEST(Vector3f, EachComponentResultIsRoundedToFloat) {
  // 2^24 + 1 is not a float, and 5 / 3 differs in the last bit from 5 times
  // the float reciprocal of 3.
  const Vector3f a(16777216.0f, 1.0f, 5.0f);
  const Vector3f b(1.0f, 3.0f, 0.5f);
  EXPECT_EQ(Vector3f(16777216.0f, 4.0f, 5.5f), a + b);
  EXPECT_EQ(Vector3f(16777215.0f, -2.0f, 4.5f), a - b);
  EXPECT_EQ(Vector3f(50331648.0f, 3.0f, 15.0f), a * 3.0f);
  EXPECT_EQ(1.66666663f, (a / 3.0f).z());
  EXPECT_NE(5.0f * (1.0f / 3.0f), (a / 3.0f).z());

  Vector3f sum = a;
  sum += b;
  EXPECT_EQ(a + b, sum);
}

TEST(Vector3f, SquareLengthSumsInFloatFromXToZ) {
  // 1 + 2^-24 rounds back to 1, so the small squares vanish when x is the
  // large component, and add up to one ulp when they come first.
  const float s = std::ldexp(1.0f, -12);
  EXPECT_EQ(1.0f, Vector3f(1.0f, s, s).SquareLength());
  EXPECT_EQ(std::nextafter(1.0f, 2.0f), Vector3f(s, s, 1.0f).SquareLength());
}

TEST(Vector3f, LengthIsTheRootOfTheFloatSquareLength) {
  // The float sum 2898^2 + 2897^2 loses its last bit; the root taken of
  // the exact sum would be 4097.68408.
  EXPECT_EQ(4097.68359375f, Vector3f(2898.0f, 2897.0f, 0.0f).Length());
  EXPECT_EQ(5.0f, Vector3f(3.0f, 0.0f, -4.0f).Length());
  EXPECT_EQ(1.41421354f, Vector3f(1.0f, 1.0f, 0.0f).Length());
}

TEST(Vector3f, NormalizedMultipliesByTheReciprocalOfTheLength) {
  // 3 * (1 / |(3, 14)|) is one ulp away from 3 / |(3, 14)|.
  const Vector3f n = Vector3f(3.0f, 14.0f, 0.0f).Normalized();
  const float inv = 1.0f / Vector3f(3.0f, 14.0f, 0.0f).Length();
  EXPECT_EQ(Vector3f(3.0f * inv, 14.0f * inv, 0.0f), n);
  EXPECT_NEAR(1.0f, n.Length(), 1e-6f);
}

TEST(Vector3f, NormalizedZeroVectorIsNotFinite) {
  const Vector3f n = Vector3f(0.0f, 0.0f, 0.0f).Normalized();
  EXPECT_FALSE(std::isfinite(n.x()));
  EXPECT_FALSE(std::isfinite(n.y()));
  EXPECT_FALSE(std::isfinite(n.z()));
}

TEST(Vector3f, EqualityComparesBits) {
  const float nan = FromBits(0x7fc00001u);
  EXPECT_NE(Vector3f(0.0f, 1.0f, 2.0f), Vector3f(-0.0f, 1.0f, 2.0f));
  EXPECT_EQ(Vector3f(nan, 1.0f, 2.0f), Vector3f(nan, 1.0f, 2.0f));
  EXPECT_NE(Vector3f(nan, 1.0f, 2.0f), Vector3f(FromBits(0x7fc00002u), 1.0f, 2.0f));
  EXPECT_NE(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 2.0f, std::nextafter(3.0f, 4.0f)));
}

TEST(AngleHelpers, DegToRadMultipliesByOneDoubleConstant) {
  EXPECT_EQ(M_PI, tesk::gDegToRad(180.0));
  // Multiplying by 3 and then dividing by 180 would give 0.052359877559829883.
  EXPECT_EQ(0.05235987755982989, tesk::gDegToRad(3.0));
  EXPECT_EQ(-M_PI / 2, tesk::gDegToRad(-90.0));
  EXPECT_NEAR(1.0, tesk::gSin(tesk::gDegToRad(90.0)), 1e-15);
  EXPECT_NEAR(-1.0, tesk::gCos(tesk::gDegToRad(180.0)), 1e-15);
}

TEST(AngleHelpers, SqrtRoundsTheDoubleRootToFloat) {
  EXPECT_EQ(1.41421354f, tesk::gSqrt(2.0f));
  EXPECT_EQ(0.0f, tesk::gSqrt(0.0f));
  EXPECT_TRUE(std::isnan(tesk::gSqrt(-1.0f)));
}

}  // namespace
