/*
 * Checks how a command line for a match becomes an Options value, or an error text when it is
 * refused. The tests drive ParseOptions through two small helpers, one returning success and one
 * reducing the outcome to a single string for table checks. Accepted lines are checked field by
 * field, refused ones by the exact wording of the message, so rewording an error means updating
 * the table here. The last test holds the usage text to the same list of options and to a width
 * limit.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <vector>

namespace matchsim {
namespace {

// Puts the program name in front, because ParseOptions is handed main-style arguments whose first
// entry is not an option. The vector is taken by value, so the insertion stays local. Unlike
// main's argv, the array has no null pointer after the last entry, so the parser has to go by the
// count.
bool Parse(std::vector<const char*> args, Options* options, std::string* error) {
  args.insert(args.begin(), "matchsim");
  return ParseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// Folds success into the text "accepted", so a bad command line that slips through shows up as a
// readable mismatch against the expected message.
std::string ErrorOf(std::vector<const char*> args) {
  Options options;
  std::string error;
  return Parse(std::move(args), &options, &error) ? "accepted" : error;
}

TEST(OptionsTest, DefaultsPlayAFullMatchOfElevenAgainstEleven) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({}, &o, &error));
  EXPECT_EQ(o.match.playersPerTeam, 11);
  EXPECT_EQ(o.match.teamNames[0], "Vantrel");
  EXPECT_EQ(o.match.teamNames[1], "Kordane");
  EXPECT_TRUE(o.match.commands[0].empty());
  EXPECT_TRUE(o.match.commands[1].empty());
  EXPECT_EQ(o.match.cycles, 3000);
  EXPECT_EQ(o.match.seed, 1u);
  // The f suffix matters: the comparison is exact, and 0.2 as a double is a different value from
  // 0.2 as a float.
  EXPECT_EQ(o.match.noiseDeg, 0.2f);
  EXPECT_FALSE(o.match.myPos);
  EXPECT_EQ(o.match.timeoutSeconds, 5.0);
  EXPECT_EQ(o.match.startTimeoutSeconds, 30.0);
  EXPECT_EQ(o.match.logLimitBytes, 100000000u);
  EXPECT_FALSE(o.quiet || o.json || o.help);
}

TEST(OptionsTest, EveryOptionIsRead) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({"--players",
                     "3",
                     "--left",
                     "Ours",
                     "--right",
                     "Theirs-2",
                     "--left-agent",
                     "python3 'my agent.py' -v",
                     "--right-agent",
                     "/b",
                     "--start-timeout",
                     "90",
                     "--cycles",
                     "600",
                     "--seed",
                     "18446744073709551615",
                     "--noise",
                     "0.5",
                     "--mypos",
                     "--timeout",
                     "0.25",
                     "--logs",
                     "here",
                     "--log-limit",
                     "7",
                     "--quiet",
                     "--json",
                     "--replay",
                     "r.jsonl",
                     "--svg",
                     "m.svg",
                     "--svg-window",
                     "300:420",
                     "--html",
                     "m.html",
                     "--help"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.match.playersPerTeam, 3);
  EXPECT_EQ(o.match.teamNames[0], "Ours");
  EXPECT_EQ(o.match.teamNames[1], "Theirs-2");
  // The single quotes are removed but hold "my agent.py" together, so the command splits into
  // three words, not four.
  EXPECT_EQ(o.match.commands[0], (std::vector<std::string>{"python3", "my agent.py", "-v"}));
  EXPECT_EQ(o.match.commands[1], (std::vector<std::string>{"/b"}));
  EXPECT_EQ(o.match.startTimeoutSeconds, 90.0);
  EXPECT_EQ(o.match.cycles, 600);
  // This is 2^64-1, the top of the accepted range. Reading the seed through a signed 64-bit
  // integer or a double would lose it.
  EXPECT_EQ(o.match.seed, 18446744073709551615u);
  EXPECT_EQ(o.match.noiseDeg, 0.5f);
  EXPECT_TRUE(o.match.myPos);
  EXPECT_EQ(o.match.timeoutSeconds, 0.25);
  EXPECT_EQ(o.logDir, "here");
  // A megabyte is 1,000,000 bytes here, not 1,048,576, so 7 gives 7,000,000.
  EXPECT_EQ(o.match.logLimitBytes, 7000000u);
  EXPECT_TRUE(o.quiet && o.json && o.help);
  EXPECT_EQ(o.replayPath, "r.jsonl");
  EXPECT_EQ(o.svgPath, "m.svg");
  EXPECT_EQ(o.svgFrom, 300);
  EXPECT_EQ(o.svgTo, 420);
  EXPECT_EQ(o.htmlPath, "m.html");
}

// The single-dash form sets the same flag as --help, while another single-dash word such as -x is
// refused as unknown.
TEST(OptionsTest, ShortHelpIsHelp) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({"-h"}, &o, &error)) << error;
  EXPECT_TRUE(o.help);
}

TEST(OptionsTest, SvgWindowIsTheWholeMatchUnlessGiven) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({"--svg", "m.svg"}, &o, &error));
  EXPECT_EQ(o.svgFrom, 0);
  // An end of -1 means no end was given, so the window runs to the end of the match. It cannot
  // clash with a typed value, since negative cycles are refused.
  EXPECT_EQ(o.svgTo, -1);
  // Both bounds are inclusive edges: FROM may equal TO, and FROM may equal the last cycle. With
  // 600 cycles, 600:600 passes, while 601:700 is refused in the table below.
  ASSERT_TRUE(Parse({"--svg", "m.svg", "--cycles", "600", "--svg-window", "600:600"}, &o, &error)) << error;
  EXPECT_EQ(o.svgFrom, 600);
  EXPECT_EQ(o.svgTo, 600);
}

TEST(OptionsTest, BadCommandLinesAreRefusedWithTheReason) {
  // Each entry pairs the arguments with the complete message. Numbers must be consumed whole, so
  // "2x" and "1.5" fail instead of being read as 2 and 1. "nan" needs its own case because
  // comparisons with it are false, so a check for below 0 or above 45 would let it through.
  // "--right Vantrel" fails although no left name is given, because it equals the default left
  // name.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--fast"}, "unknown option \"--fast\""},
      {{"--players"}, "--players needs a value"},
      {{"--players", "0"}, "--players takes a number from 1 to 11, not \"0\""},
      {{"--players", "12"}, "--players takes a number from 1 to 11, not \"12\""},
      {{"--players", "2x"}, "--players takes a number from 1 to 11, not \"2x\""},
      {{"--cycles", "0"}, "--cycles takes a number from 1 to 10000000, not \"0\""},
      {{"--seed", "-1"}, "--seed takes a whole number from 0 to 2^64-1, not \"-1\""},
      {{"--noise", "-1"}, "--noise takes degrees from 0 to 45, not \"-1\""},
      {{"--noise", "nan"}, "--noise takes degrees from 0 to 45, not \"nan\""},
      {{"--timeout", "0"}, "--timeout takes seconds above 0 and up to 3600, not \"0\""},
      {{"--start-timeout", "-1"}, "--start-timeout takes seconds above 0 and up to 3600, not \"-1\""},
      {{"--start-timeout"}, "--start-timeout needs a value"},
      {{"--left-agent", "python3 'x"},
       "--left-agent takes a command: a program and its arguments, quoted as in a shell, not \"python3 'x\": "
       "a ' "
       "quote is not closed"},
      {{"--right-agent", " "},
       "--right-agent takes a command: a program and its arguments, quoted as in a shell, not \" \": nothing "
       "to "
       "run"},
      {{"-x"}, "unknown option \"-x\""},
      {{"--left", "two words"}, "--left takes a name of 1 to 32 letters, digits, _ or -, not \"two words\""},
      {{"--right", "(x)"}, "--right takes a name of 1 to 32 letters, digits, _ or -, not \"(x)\""},
      {{"--left", ""}, "--left takes a name of 1 to 32 letters, digits, _ or -, not \"\""},
      {{"--right", "Vantrel"}, "the two teams need different names"},
      {{"--html"}, "--html needs a value"},
      {{"--log-limit", "0"}, "--log-limit takes megabytes from 1 to 1000000, not \"0\""},
      {{"--log-limit", "1.5"}, "--log-limit takes megabytes from 1 to 1000000, not \"1.5\""},
      {{"--svg", "m.svg", "--svg-window", "300"},
       "--svg-window takes FROM:TO, two cycles with FROM at most TO, not \"300\""},
      {{"--svg", "m.svg", "--svg-window", "420:300"},
       "--svg-window takes FROM:TO, two cycles with FROM at most TO, not \"420:300\""},
      {{"--svg", "m.svg", "--svg-window", "-1:300"},
       "--svg-window takes FROM:TO, two cycles with FROM at most TO, not \"-1:300\""},
      {{"--svg", "m.svg", "--svg-window", "300:"},
       "--svg-window takes FROM:TO, two cycles with FROM at most TO, not \"300:\""},
      {{"--svg", "m.svg", "--svg-window", "1:2:3"},
       "--svg-window takes FROM:TO, two cycles with FROM at most TO, not \"1:2:3\""},
      {{"--svg-window", "1:2"}, "--svg-window needs --svg"},
      {{"--svg", "m.svg", "--cycles", "600", "--svg-window", "601:700"},
       "--svg-window starts after the match's last cycle, 600"},
  };
  // ErrorOf returns a std::string, so this compares characters, not pointers.
  for (const auto& [args, expected] : cases) EXPECT_EQ(ErrorOf(args), expected);
}

TEST(OptionsTest, UsageNamesEveryOption) {
  const std::string usage = UsageText();
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(usage.rfind("usage: matchsim [options]\n", 0), 0u);
  for (const char* option : {"--players N",
                             "--left NAME",
                             "--right NAME",
                             "--left-agent COMMAND",
                             "--right-agent COMMAND",
                             "--cycles N",
                             "--seed N",
                             "--noise SIGMA",
                             "--mypos",
                             "--timeout SECONDS",
                             "--start-timeout SECONDS",
                             "--logs DIR",
                             "--log-limit MB",
                             "--quiet",
                             "--json",
                             "--replay FILE",
                             "--svg FILE",
                             "--svg-window FROM:TO",
                             "--html FILE",
                             "-h, --help"}) {
    // The two leading spaces tie the match to an indented entry, so a mention after a single space
    // in running text does not count. Including the value name keeps "--svg FILE" from being
    // satisfied by "--svg-window".
    EXPECT_NE(usage.find(std::string("  ") + option), std::string::npos) << option;
  }
  // No line runs past 80 columns.
  for (std::size_t from = 0, end; (end = usage.find('\n', from)) != std::string::npos; from = end + 1) {
    // The length leaves out the newline, so exactly 80 characters still pass. Only text that ends
    // in a newline is measured, so the usage text needs one after its last line too.
    EXPECT_LE(end - from, 80u) << usage.substr(from, end - from);
  }
}

}  // namespace
}  // namespace matchsim
