// Small 3D vector and angle helpers shared by the agent and the tools.
//
// Every component operation rounds its result to float; lengths are taken
// through a double-precision square root and rounded to float, so that
// results are the same on every IEEE machine built without fast-math.
#ifndef TESK_VECTOR_H_
#define TESK_VECTOR_H_

#include <cmath>
#include <cstring>

namespace tesk {

class Vector3f {
 public:
  /// Leaves the components unset; assign before reading.
  Vector3f() {}
  /// Sets x, y and z in that order.
  Vector3f(float x, float y, float z) : mV{x, y, z} {}

  float& x() { return mV[0]; }
  float& y() { return mV[1]; }
  float& z() { return mV[2]; }
  float x() const { return mV[0]; }
  float y() const { return mV[1]; }
  float z() const { return mV[2]; }
  /// Component 0 to 2; the index is not checked.
  float& operator[](int i) { return mV[i]; }
  float operator[](int i) const { return mV[i]; }

  Vector3f operator+(const Vector3f& o) const {
    return Vector3f(mV[0] + o.mV[0], mV[1] + o.mV[1], mV[2] + o.mV[2]);
  }
  /// Left minus right, component by component.
  Vector3f operator-(const Vector3f& o) const {
    return Vector3f(mV[0] - o.mV[0], mV[1] - o.mV[1], mV[2] - o.mV[2]);
  }
  Vector3f operator*(float f) const { return Vector3f(mV[0] * f, mV[1] * f, mV[2] * f); }
  Vector3f operator/(float f) const { return Vector3f(mV[0] / f, mV[1] / f, mV[2] / f); }
  Vector3f& operator+=(const Vector3f& o) {
    mV[0] += o.mV[0];
    mV[1] += o.mV[1];
    mV[2] += o.mV[2];
    return *this;
  }

  /// x*x + y*y + z*z in float, in that order; cheaper than Length() for comparisons.
  float SquareLength() const { return mV[0] * mV[0] + mV[1] * mV[1] + mV[2] * mV[2]; }
  /// Euclidean length in metres: double square root of SquareLength(), rounded to float.
  float Length() const { return static_cast<float>(std::sqrt(static_cast<double>(SquareLength()))); }
  /// Each component times the float reciprocal of Length(). Unguarded: the zero
  /// vector gives non-finite components, so callers check the length first.
  Vector3f Normalized() const {
    const float inv = 1.0f / Length();
    return Vector3f(mV[0] * inv, mV[1] * inv, mV[2] * inv);
  }

  /// Bit-for-bit equality: 0 and -0 differ, a NaN equals a NaN of the same bits.
  bool operator==(const Vector3f& o) const { return std::memcmp(mV, o.mV, sizeof mV) == 0; }
  bool operator!=(const Vector3f& o) const { return !(*this == o); }

 private:
  float mV[3];
};

/// Degrees to radians, in double precision.
inline double gDegToRad(double deg) { return deg * 0.017453292519943295; }
/// The C library's sine and cosine of an angle in radians.
inline double gSin(double rad) { return std::sin(rad); }
inline double gCos(double rad) { return std::cos(rad); }
/// Square root taken in double precision, rounded to float.
inline float gSqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

}  // namespace tesk

#endif  // TESK_VECTOR_H_
