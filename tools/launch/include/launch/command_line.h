// A command line given as one text ("python3 agents/chaser.py --fast"),
// split into the words a program is started with.
//
// The words are split the way a POSIX shell splits them, and nothing more
// happens: no shell runs, nothing is expanded, nothing is redirected.
//
//   - Blanks (space, tab, newline) separate words.
//   - '...' keeps everything up to the next ' as it stands.
//   - "..." keeps everything up to the next unescaped ", where a backslash
//     escapes only " \ $ ` and a newline (an escaped newline disappears);
//     any other backslash stays.
//   - Outside quotes a backslash keeps the next character as it stands (an
//     escaped newline disappears).
//   - Quotes join what touches them into one word; '' and "" make an empty
//     word.
//
// Characters that a shell would act on, unquoted | & ; < > ( ) $ and `, and
// an unescaped $ or ` inside "...", are refused, so that "agent > log" does
// not quietly pass ">" as an argument nor "$HOME" stay unexpanded.
// * ? [ ] ~ # and = are ordinary characters: there is no globbing, no home
// directory, no comment, and NAME=value in front is a word like any other
// ("env NAME=value program" sets the environment).
#ifndef LAUNCH_COMMAND_LINE_H_
#define LAUNCH_COMMAND_LINE_H_

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace launch {

/// Splits `text` into *words. False, with *words cleared and a reason in
/// *error ("a ' quote is not closed", "nothing to run"), for an unclosed
/// quote, a backslash at the very end, a character a shell would act on,
/// or a text without a word.
bool SplitCommandLine(std::string_view text, std::vector<std::string>* words, std::string* error);

/// Reads the whole of `text`, one command-line word, as a number of type T
/// (an integer type or double, written as std::from_chars reads it: no
/// blanks, no '+'). False for an empty text, anything after the number, or
/// a number out of T's range; *value is then not to be used.
template <typename T>
bool ReadNumber(std::string_view text, T* value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace launch

#endif  // LAUNCH_COMMAND_LINE_H_
