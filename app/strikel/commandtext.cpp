#include "commandtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kPowersOfTen[] = {1,       10,       100,       1000,       10000,      100000,
                                     1000000, 10000000, 100000000, 1000000000, 10000000000};

// Powers of ten as floats, 10^5 down to 10^-3, for a first guess of the
// decimal exponent (10^-1 to 10^-3 are not exact; the guess is checked).
constexpr float kFloatPowers[] = {1e5f, 1e4f, 1e3f, 1e2f, 1e1f, 1e0f, 1e-1f, 1e-2f, 1e-3f};

// The most a number written below takes: a sign, "0.", three zeros and six
// digits.
constexpr ptrdiff_t kLongestFixed = 12;

}  // namespace

CommandText& CommandText::operator<<(std::string_view text) {
  const size_t size = std::min(text.size(), static_cast<size_t>(mLast - mEnd));
  std::memcpy(mEnd, text.data(), size);
  mEnd += size;
  return *this;
}

CommandText& CommandText::operator<<(float value) {
  if (char* end = WriteNumber(mEnd, mLast, value)) mEnd = end;
  return *this;
}

const char* CommandText::c_str() {
  *mEnd = '\0';
  return mText;
}

char* CommandText::WriteNumber(char* out, char* last, float value) {
  // Written by hand for speed, to the bytes of %g: the commands the
  // simulator gets stay as they were when a std::ostream wrote them. The
  // numbers of commands (forces, angles, positions) lie between 10^-4 and
  // 10^6, where %g writes them in fixed form; there they are worked out with
  // integers, exactly. Anything else (zero, tiny or huge numbers), and any
  // number when fewer than 12 characters are left, goes to std::to_chars
  // with the general format and precision 6, which the standard defines as
  // %g itself. 0.0001f lies just below 10^-4. Leaving every number to
  // to_chars would cost 400 instructions a number more, 540 a message of a
  // recorded match (1.1 %; callgrind, Agent::Handle). CommandTextTest
  // compares both paths with snprintf's %g: edge cases, a million floats
  // spread over all bit patterns, and every float from 99 to 101.
  const float magnitude = std::fabs(value);
  if (!(magnitude > 0.0001f && magnitude < 1e6f) || last - out < kLongestFixed) {
    const std::to_chars_result r =
        std::to_chars(out, last, static_cast<double>(value), std::chars_format::general, 6);
    return r.ec == std::errc() ? r.ptr : nullptr;
  }

  // magnitude = m / 2^shift exactly: a normal float, m of 24 bits, shift
  // from 4 to 37 in this range.
  uint32_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const uint64_t m = (bits & 0x7fffffu) | 0x800000u;
  const unsigned shift = 150 - (bits >> 23);

  // The decimal exponent x: magnitude * 10^(5 - x) lies in [10^5, 10^6).
  // A first guess from the float powers, then made exact on the integer
  // m * 10^(5 - x) / 2^shift, below 2^58.
  int x = 5;
  while (x > -3 && magnitude < kFloatPowers[5 - x]) --x;
  if (x == -3 && magnitude < kFloatPowers[8]) x = -4;
  uint64_t scaled = m * kPowersOfTen[5 - x];
  while ((scaled >> shift) < 100000) scaled = m * kPowersOfTen[5 - --x];
  while ((scaled >> shift) >= 1000000) scaled = m * kPowersOfTen[5 - ++x];

  // Six significant digits, the last rounded half to even on the exact
  // remainder. Rounding up to 10^6 moves the exponent; 10^6 itself is
  // written "1e+06".
  uint32_t digits = static_cast<uint32_t>(scaled >> shift);
  const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
  if (digits == 1000000) {
    digits = 100000;
    ++x;
  }
  if (value < 0) *out++ = '-';
  if (x == 6) {
    std::memcpy(out, "1e+06", 5);
    return out + 5;
  }

  // Fixed form: x + 1 digits before the point (one zero and -x - 1 more
  // after it when x < 0), no trailing zeros after the point, and no point
  // without digits after it.
  char d[6];
  for (int i = 5; i >= 0; --i) {
    d[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  int used = 6;
  const int whole = x >= 0 ? x + 1 : 0;  // digits before the point
  while (used > whole && d[used - 1] == '0') --used;
  if (x >= 0) {
    std::memcpy(out, d, static_cast<size_t>(whole));
    out += whole;
    if (used > whole) {
      *out++ = '.';
      std::memcpy(out, d + whole, static_cast<size_t>(used - whole));
      out += used - whole;
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > x; --i) *out++ = '0';
    std::memcpy(out, d, static_cast<size_t>(used));
    out += used;
  }
  return out;
}
