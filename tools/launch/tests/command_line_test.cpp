/*
 * Checks how a command line is split into words without a shell, and which texts are refused.
 * Split turns the words or the error into one string, so that plain tables can hold the expected
 * results. ShellSplit has /bin/sh print the same text in the same form, which checks the tables
 * themselves wherever the two should agree.
 */
#include "launch/command_line.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

namespace launch {
namespace {

// The words as one line, each in brackets: "[python3][a b]".
std::string Split(const std::string& text) {
  // The stale word shows whether the output is reset: success must replace it, and a refusal must
  // clear it, or " (words left)" is added.
  std::vector<std::string> words{"stale"};
  std::string error;
  if (!SplitCommandLine(text, &words, &error))
    return "refused: " + error + (words.empty() ? "" : " (words left)");
  std::string out;
  for (const std::string& word : words) out += "[" + word + "]";
  return out;
}

// What /bin/sh makes of the same text as the arguments of printf.
std::string ShellSplit(const std::string& text) {
  // printf repeats its format for each argument, so "a b" comes back as "[a][b]". The text reaches
  // the shell unquoted, so the shell acts on whatever it contains.
  FILE* sh = popen(("printf '[%s]' " + text).c_str(), "r");
  if (sh == nullptr) return "<no shell>";
  std::string out;
  char buffer[256];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, sh)) > 0;) out.append(buffer, got);
  pclose(sh);
  return out;
}

TEST(CommandLineTest, WordsAreSplitAsAShellSplitsThem) {
  struct Case {
    const char* text;
    const char* words;
    // Whether /bin/sh reads it alike: it would also end the command at an
    // unquoted newline, glob, expand ~ and take # for a comment.
    bool asInShell;
  };
  // Within double quotes a backslash is dropped only before a double quote, a backslash, $, ` or a
  // newline, so "keep\n\x" keeps both of its backslashes. Empty quotes still make a word, as in ''
  // "" x, which gives three.
  const Case cases[] = {
      {"python3 examples/chaser.py", "[python3][examples/chaser.py]", true},
      {"  a \t b  c  ", "[a][b][c]", true},
      {"a\nb", "[a][b]", false},
      {"'two words' x", "[two words][x]", true},
      {"'a\\b' '\"'", "[a\\b][\"]", true},
      {"\"a b\" \"it's\"", "[a b][it's]", true},
      {"\"q\\\"q\" \"b\\\\s\" \"d\\$\" \"t\\`\"", "[q\"q][b\\s][d$][t`]", true},
      {"\"keep\\n\\x\"", "[keep\\n\\x]", true},
      {"\"line\\\ncontinued\"", "[linecontinued]", true},
      {"a\\ b c\\'d \\\"e\\\\", "[a b][c'd][\"e\\]", true},
      {"a\\\nb", "[ab]", true},
      {"pre'mid'\"end\"", "[premidend]", true},
      {"'' \"\" x", "[][][x]", true},
      {"NAME=value prog", "[NAME=value][prog]", true},
      {"prog *.py ~ #not-a-comment [x]", "[prog][*.py][~][#not-a-comment][[x]]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Split(c.text), c.words) << c.text;
    if (c.asInShell) {
      EXPECT_EQ(ShellSplit(c.text), c.words) << c.text;
    }
  }
}

TEST(CommandLineTest, WhatCannotBeSplitOrWouldNeedAShellIsRefused) {
  // $ and ` have a message of their own for double quotes, because a shell expands them even
  // there. An escaped quote does not close the string, so "a\" counts as open.
  const std::pair<const char*, const char*> cases[] = {
      {"", "refused: nothing to run"},
      {" \t\n", "refused: nothing to run"},
      {"prog 'open", "refused: a ' quote is not closed"},
      {"prog \"open", "refused: a \" quote is not closed"},
      {"prog \"a\\\"", "refused: a \" quote is not closed"},
      {"prog \\", "refused: a backslash at the end escapes nothing"},
      {"prog > log",
       "refused: no shell runs the command, so > would be taken literally: quote it, or put the shell "
       "command into a script"},
      {"a|b",
       "refused: no shell runs the command, so | would be taken literally: quote it, or put the shell "
       "command into a script"},
      {"prog $HOME",
       "refused: no shell runs the command, so $ would be taken literally: quote it, or put the "
       "shell command into a script"},
      {"prog \"$HOME\"",
       "refused: no shell runs the command, so $ inside \"...\" would be taken literally: "
       "escape it with \\ or use '...'"},
      {"prog \"`id`\"",
       "refused: no shell runs the command, so ` inside \"...\" would be taken literally: "
       "escape it with \\ or use '...'"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Split(text), expected) << text;
  // Quoted, the same characters are plain text.
  EXPECT_EQ(Split("prog '> log' '$HOME' \"a;b|c&d(e)\""), "[prog][> log][$HOME][a;b|c&d(e)]");
}

}  // namespace
}  // namespace launch
