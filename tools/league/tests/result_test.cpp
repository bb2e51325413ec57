/*
 * Follows one match job from its command line to its stored result. MatchWords builds the words to
 * run, ParseJobLine splits the tab-separated line that reports the outcome, MakeResultFile or
 * MakeFailureFile turns that into the text of a file, and ReadResultFile or ReadFailureReason
 * reads it back. The helpers Config(), MatchJson() and Line() describe the same match, seed 7 with
 * A on the right, so a test changes one part and expects the refusal that belongs to it.
 */
#include "result.h"

#include <gtest/gtest.h>

namespace league {
namespace {

// Noise, timeout and userEnv keep the defaults of LeagueConfig; the expected words further down,
// such as --timeout 5, depend on them.
LeagueConfig Config() {
  LeagueConfig c;
  c.a = "build/strikel";
  c.b = "build/other";
  c.players = 2;
  c.cycles = 300;
  c.matchsim = "build/matchsim";
  return c;
}

// matchsim's result of seed 7 with A on the right: TeamB 1 : 3 TeamA.
std::string MatchJson(const std::string& teams = "[\"TeamB\",\"TeamA\"]", const std::string& seed = "7",
                      const std::string& cycles = "300", const std::string& interrupted = "false") {
  // The arguments are pasted in as raw JSON, so a caller brings the quotes and brackets along. Two
  // kicks_by_player entries a side agree with the 2 players of Config(), and their kicks add up to
  // the totals: 2 + 2 = 4 on the left, 2 + 3 = 5 on the right.
  return "{\"teams\":" + teams + ",\"score\":[1,3],\"cycles\":" + cycles +
         ",\"kicks\":[4,5],\"goals\":[],\"crashed\":1,\"crashes\":[],\"seed\":" + seed +
         ",\"interrupted\":" + interrupted +
         ",\"kicks_by_player\":[{\"side\":\"left\",\"unum\":1,\"kicks\":2},{\"side\":\"left\",\"unum\":2,"
         "\"kicks\":2},"
         "{\"side\":\"right\",\"unum\":1,\"kicks\":2},{\"side\":\"right\",\"unum\":2,\"kicks\":3}]}";
}

// Nine fields parted by tabs: marker, seed, A's side, status, host, transport, seconds, command
// and payload. The payload comes last because it alone may hold tabs itself.
std::string Line(const std::string& payload, const std::string& status = "ok") {
  return "league-match\t7\tright\t" + status +
         "\thost1\tssh\t2.5\tenv -u STRIKEL_SCRIPT build/matchsim --seed 7\t" + payload;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and do not compile in a
// function that returns one. After a failure the test goes on with whatever output holds.
JobOutput Parsed(const std::string& line) {
  JobOutput output;
  std::string error;
  EXPECT_TRUE(ParseJobLine(line, &output, &error)) << error;
  return output;
}

TEST(ResultTest, JobsAreNamedBySeedAndSide) {
  EXPECT_EQ(JobName(JobId{7, true}), "seed7-a-left");
  // The largest 64-bit unsigned value shows that the seed is neither narrowed nor taken as signed
  // on its way into the name.
  EXPECT_EQ(JobName(JobId{18446744073709551615ULL, false}), "seed18446744073709551615-a-right");
}

// What play-match runs: the configuration's options, the job's seed and
// sides, the agents without the user's environment unless it is allowed.
TEST(ResultTest, AJobsWordsPlayItsMatch) {
  LeagueConfig c = Config();
  c.noise = 0.25;
  // The bars make the word boundaries visible: a command wrongly passed as two words would show up
  // as an extra bar.
  auto joined = [](const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : "|") + word;
    return text;
  };
  // Without userEnv the command starts with env -u for HOME and STRIKEL_SCRIPT, and an empty log
  // folder gives --quiet in place of --logs.
  EXPECT_EQ(joined(MatchWords(c, JobId{7, true}, "")),
            "env|-u|HOME|-u|STRIKEL_SCRIPT|build/matchsim|--players|2|--cycles|300|--seed|7|--noise|0.25|"
            "--timeout|5|--left|TeamA|--right|TeamB|--left-agent|build/strikel|--right-agent|build/other|"
            "--quiet|--json");
  // With userEnv the env prefix goes away. A on the right swaps the team names together with the
  // agent commands, and the log path ends in the job's name, so that jobs do not share a folder.
  c.userEnv = true;
  EXPECT_EQ(
      joined(MatchWords(c, JobId{8, false}, "/tmp/logs")),
      "build/matchsim|--players|2|--cycles|300|--seed|8|--noise|0.25|--timeout|5|--left|TeamB|--right|"
      "TeamA|--left-agent|build/other|--right-agent|build/strikel|--logs|/tmp/logs/seed8-a-right|--json");
  EXPECT_EQ(DefaultMatchLimit(c), 90);
}

TEST(ResultTest, ARunnersLineIsSplitIntoItsFields) {
  const JobOutput o = Parsed(Line(MatchJson() + "\twith\ttabs"));
  EXPECT_EQ(o.job, (JobId{7, false}));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.host, "host1");
  EXPECT_TRUE(o.overSsh);
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.command, "env -u STRIKEL_SCRIPT build/matchsim --seed 7");
  EXPECT_EQ(o.payload, MatchJson() + "\twith\ttabs");  // the last field runs to the end
}

// An empty error marks a line that is simply not a result, such as other output mixed in; the bare
// marker counts as one too. Once fields follow the marker, a defect gets a message. Seed -1 has to
// be refused and not wrapped round to a huge unsigned number.
TEST(ResultTest, OtherLinesAreNotOursAndBrokenOnesSayWhy) {
  const struct {
    std::string line;
    const char* error;
  } cases[] = {
      {"parallel: Warning: something", ""},
      {"", ""},
      {"league-match", ""},
      {"league-match\t7\tright\tok", "a result line with too few fields"},
      {"league-match\tx\tright\tok\th\tssh\t1\tc\tp", "a result line with a bad seed"},
      {"league-match\t-1\tright\tok\th\tssh\t1\tc\tp", "a result line with a bad seed"},
      {"league-match\t7\tup\tok\th\tssh\t1\tc\tp", "a result line with a bad side"},
      {"league-match\t7\tleft\tfine\th\tssh\t1\tc\tp", "a result line with a bad status"},
      {"league-match\t7\tleft\tok\th\tpigeon\t1\tc\tp", "a result line with a bad transport"},
      {"league-match\t7\tleft\tok\th\tlocal\tsoon\tc\tp", "a result line with bad seconds"},
  };
  for (const auto& c : cases) {
    JobOutput output;
    std::string error;
    EXPECT_FALSE(ParseJobLine(c.line, &output, &error)) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
  }
}

TEST(ResultTest, AResultFileKeepsTheMatchAndReadsBackFromAsSide) {
  std::string text;
  std::string error;
  ASSERT_TRUE(MakeResultFile(Parsed(Line(MatchJson())), Config(), &text, &error)) << error;
  MatchRecord record;
  ASSERT_TRUE(ReadResultFile(text, Config(), JobId{7, false}, &record, &error)) << error;
  // The score [1,3] is left then right. A played on the right, so A has 3 goals, B has 1 and the
  // difference from A's side is +2.
  EXPECT_EQ(record.aGoals, 3);
  EXPECT_EQ(record.bGoals, 1);
  EXPECT_EQ(record.difference(), 2);
  EXPECT_EQ(record.crashed, 1);
  EXPECT_EQ(record.host, "host1");
  EXPECT_TRUE(record.overSsh);
  EXPECT_EQ(record.command, "env -u STRIKEL_SCRIPT build/matchsim --seed 7");
  // The match result is embedded as a JSON object, not as an escaped string, with its teams still
  // in left and right order.
  EXPECT_NE(text.find("\"result\":{\"teams\":[\"TeamB\",\"TeamA\"]"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');

  // The same file is no result of the other side, seed or configuration.
  EXPECT_FALSE(ReadResultFile(text, Config(), JobId{7, true}, &record, &error));
  EXPECT_EQ(error, "the result of another match");
  EXPECT_FALSE(ReadResultFile(text, Config(), JobId{8, false}, &record, &error));
  LeagueConfig longer = Config();
  longer.cycles = 600;
  EXPECT_FALSE(ReadResultFile(text, longer, JobId{7, false}, &record, &error));
  EXPECT_EQ(error, "not 600 cycles played");
  // Nor is a file cut short, as a crash of the machine could leave one.
  EXPECT_FALSE(ReadResultFile(text.substr(0, text.size() / 2), Config(), JobId{7, false}, &record, &error));
  EXPECT_EQ(error, "not JSON");
}

// The configuration and the job decide what is accepted: teams in the order of the sides, seed,
// cycles and an uninterrupted match. The last payload also lacks seed and cycles, so its expected
// message fixes that the score is looked at before them.
TEST(ResultTest, WhatIsNoResultOfTheLeagueIsRefused) {
  const struct {
    std::string payload;
    const char* error;
  } cases[] = {
      {"", "matchsim's result is not JSON"},
      {"{\"teams\":", "matchsim's result is not JSON"},
      {"[1,2]", "the result is not a JSON object"},
      {MatchJson("[\"TeamA\",\"TeamB\"]"), "the teams are not TeamB and TeamA"},
      {MatchJson("[\"TeamB\"]"), "the teams are not TeamB and TeamA"},
      {MatchJson("[\"TeamB\",\"TeamA\"]", "8"), "not the seed 7"},
      {MatchJson("[\"TeamB\",\"TeamA\"]", "7", "299"), "not 300 cycles played"},
      {MatchJson("[\"TeamB\",\"TeamA\"]", "7", "300", "true"), "the match was interrupted"},
      {"{\"teams\":[\"TeamB\",\"TeamA\"],\"score\":[1,-3]}", "no score"},
  };
  for (const auto& c : cases) {
    std::string text;
    std::string error;
    EXPECT_FALSE(MakeResultFile(Parsed(Line(c.payload)), Config(), &text, &error)) << c.payload;
    EXPECT_EQ(error, c.error) << c.payload;
  }
  // The JSON lists two players a side, so asking for three must fail although everything else
  // agrees.
  LeagueConfig more = Config();
  more.players = 3;
  std::string text;
  std::string error;
  EXPECT_FALSE(MakeResultFile(Parsed(Line(MatchJson())), more, &text, &error));
  EXPECT_EQ(error, "not 3 players a side");
}

TEST(ResultTest, AFailureFileKeepsTheReason) {
  // The reason read back is the second argument, not the payload of the line. Its quotes and
  // newline must survive the way through the file.
  const std::string text =
      MakeFailureFile(Parsed(Line("no result within 90 s", "failed")), "no \"result\"\n");
  EXPECT_EQ(ReadFailureReason(text), "no \"result\"\n");
  // A file without a reason gives a placeholder, so a reader has something to show.
  EXPECT_EQ(ReadFailureReason("{}"), "(no reason recorded)");
}

}  // namespace
}  // namespace league
