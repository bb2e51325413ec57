// The text of one action command, written in place: fixed pieces and
// numbers, the numbers as a default std::ostream writes a float (printf's
// %g: the shorter of fixed and exponent form with 6 significant digits,
// trailing zeros dropped; "-0", "0.5", "100", "1e+06", "1e-05").
#ifndef STRIKEL_COMMANDTEXT_H_
#define STRIKEL_COMMANDTEXT_H_

#include <cstddef>
#include <string_view>

class CommandText {
 public:
  /// Appends `text`, as much of it as fits.
  CommandText& operator<<(std::string_view text);
  /// Appends `value`, which must be finite; a number that does not fit is
  /// left out (none comes near: see mText).
  CommandText& operator<<(float value);
  /// The text so far, NUL-terminated; valid while the object lives and is
  /// not appended to.
  const char* c_str();

  /// Writes finite `value` as %g does into [out, last) and returns the end
  /// of what it wrote; null, writing nothing, when it does not fit.
  static char* WriteNumber(char* out, char* last, float value);

 private:
  // The longest body is 48 bytes: "A(beam  ", three numbers of at most 12
  // characters ("-3.40282e+38"), their blanks and ")\n".
  char mText[96];
  char* const mLast = mText + sizeof mText - 1;  // room for the terminator
  char* mEnd = mText;
};

#endif  // STRIKEL_COMMANDTEXT_H_
