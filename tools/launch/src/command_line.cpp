/*
 * Splits a command line into words by a shell's quoting rules without running a shell. One pass
 * over the text gathers the current word, and quoted and bare pieces that touch join into one: a'b
 * c'"d" gives the single word ab cd. Unquoted operators, and a bare $ or ` inside double quotes,
 * are refused rather than passed on literally.
 */
#include "launch/command_line.h"

namespace launch {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Characters that mean something to a shell outside quotes, and that no
// shell is here to act on.
bool IsShellOperator(char c) {
  switch (c) {
    case '|':
    case '&':
    case ';':
    case '<':
    case '>':
    case '(':
    case ')':
    case '$':
    case '`':
      return true;
    default:
      return false;
  }
}

// What a backslash inside double quotes escapes.
bool EscapableInDoubleQuotes(char c) { return c == '"' || c == '\\' || c == '$' || c == '`' || c == '\n'; }

// Empties the list, so a failed split never leaves the words found before the error; returns false
// so that callers can return its result directly.
bool Refuse(std::vector<std::string>* words, std::string* error, std::string reason) {
  words->clear();
  *error = std::move(reason);
  return false;
}

}  // namespace

bool SplitCommandLine(std::string_view text, std::vector<std::string>* words, std::string* error) {
  words->clear();
  std::string word;
  bool inWord = false;  // a word has begun, even if it is still empty ('')
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (IsBlank(c)) {
      if (inWord) words->push_back(std::move(word));
      // A moved-from string has unspecified contents, so it is emptied before the next word
      // begins.
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return Refuse(words, error, "a ' quote is not closed");
      word.append(text.substr(i + 1, close - i - 1));
      inWord = true;
      // Stops on the closing quote; the loop's own step then passes it.
      i = close;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (; j < n && text[j] != '"'; ++j) {
        // Before any other character the backslash stays in the word: "a\b" keeps all three
        // characters.
        if (text[j] == '\\' && j + 1 < n && EscapableInDoubleQuotes(text[j + 1])) {
          ++j;
          if (text[j] != '\n') word += text[j];
        } else if (text[j] == '$' || text[j] == '`') {
          return Refuse(words, error,
                        std::string("no shell runs the command, so ") + text[j] +
                            " inside \"...\" would be taken literally: escape it with \\ or use '...'");
        } else {
          word += text[j];
        }
      }
      if (j == n) return Refuse(words, error, "a \" quote is not closed");
      inWord = true;
      i = j;
    } else if (c == '\\') {
      if (i + 1 == n) return Refuse(words, error, "a backslash at the end escapes nothing");
      ++i;
      // An escaped newline vanishes without beginning or ending a word, so a word can continue on
      // the next line.
      if (text[i] != '\n') {
        word += text[i];
        inWord = true;
      }
    } else if (IsShellOperator(c)) {
      return Refuse(words, error,
                    std::string("no shell runs the command, so ") + c +
                        " would be taken literally: quote it, or put the shell command into a script");
    } else {
      word += c;
      inWord = true;
    }
  }
  // The last word has no blank after it to end it.
  if (inWord) words->push_back(std::move(word));
  if (words->empty()) return Refuse(words, error, "nothing to run");
  return true;
}

}  // namespace launch
