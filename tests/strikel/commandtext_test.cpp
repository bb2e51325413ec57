#include "commandtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What printf's %g (a default std::ostream, too) writes for `value`.
std::string PrintfG(float value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return std::string(text, static_cast<size_t>(n));
}

std::string Written(float value) {
  char text[32];
  char* end = CommandText::WriteNumber(text, text + sizeof text, value);
  return end == nullptr ? "(nothing)" : std::string(text, end);
}

float FloatOfBits(uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(CommandTextTest, PiecesAndNumbersMakeTheBody) {
  CommandText body;
  body << "A(drive " << 100.0f << " " << -20.5f << "  " << 0.0f << ")";
  EXPECT_STREQ(body.c_str(), "A(drive 100 -20.5  0)");
}

// Numbers between 10^-4 and 10^6 are worked out by hand, the others taken
// from the library: both must be %g's digits. The edges of that range, ties
// in the seventh digit (half to even, on the exact binary value), a carry
// into a new digit, and the floats next to powers of ten.
TEST(CommandTextTest, EdgeNumbersAreWrittenAsPrintfWritesThem) {
  const float cases[] = {
      0.0f,       -0.0f,       1e-4f,     0.0001f,   1.00000005e-4f,  9.9999997e-5f,    999999.5f,
      999999.44f, 1e6f,        999999.0f, 100000.5f, 100001.5f,       1234565.0f,       1234575.0f,
      0.5f,       -2.5f,       0.1f,      0.01f,     0.001f,          1.0f / 3,         99999.95f,
      9.999995f,  0.00999999f, 123456.5f, 1.4e-45f,  1.17549435e-38f, -3.40282347e+38f, 16777216.0f,
      30.0f,      -100.0f};
  for (float value : cases) {
    EXPECT_EQ(Written(value), PrintfG(value)) << std::hexfloat << value;
    for (int ulps = -3; ulps <= 3; ++ulps) {
      uint32_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      const float near = FloatOfBits(bits + static_cast<uint32_t>(ulps));
      if (std::isfinite(near)) {
        EXPECT_EQ(Written(near), PrintfG(near)) << std::hexfloat << near;
      }
    }
  }
}

// Floats of every magnitude and sign, a million of them spread evenly over
// the bit patterns, and every float from 99 to 101 (where forces lie).
TEST(CommandTextTest, EveryKindOfFloatIsWrittenAsPrintfWritesIt) {
  for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 4093) {
    const float value = FloatOfBits(static_cast<uint32_t>(bits));
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(Written(value), PrintfG(value)) << std::hexfloat << value;
  }
  for (float value = 99; value <= 101; value = std::nextafter(value, 200.0f)) {
    ASSERT_EQ(Written(value), PrintfG(value)) << std::hexfloat << value;
    ASSERT_EQ(Written(-value / 128), PrintfG(-value / 128)) << std::hexfloat << -value / 128;
  }
}

TEST(CommandTextTest, ANumberThatDoesNotFitIsLeftOut) {
  char text[4];
  EXPECT_EQ(CommandText::WriteNumber(text, text + sizeof text, 12345.0f), nullptr);
  EXPECT_EQ(CommandText::WriteNumber(text, text + sizeof text, 1e20f), nullptr);
  char* end = CommandText::WriteNumber(text, text + sizeof text, 0.5f);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(text, end), "0.5");
}

}  // namespace
