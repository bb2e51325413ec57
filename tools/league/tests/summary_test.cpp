/*
 * Checks how single match records are gathered into a summary and shown as text, as an SVG picture
 * and as a progress line. The fixture builds five hand-made results of a six-match league;
 * Summarise counts them, overall and by side, and joins the two matches of a seed into a pair.
 * SummaryText and SummarySvg work from that Summary alone, and the verdict rests on the interval
 * over the pairs.
 */
#include "summary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "progress.h"

namespace league {
namespace {

// The command names the seed and the side, so the text test can tell which match a printed command
// belongs to.
MatchRecord Match(std::uint64_t seed, bool aLeft, int aGoals, int bGoals) {
  MatchRecord m;
  m.job = JobId{seed, aLeft};
  m.aGoals = aGoals;
  m.bGoals = bGoals;
  m.host = "here";
  m.seconds = 2.0;
  m.command = "build/matchsim --seed " + std::to_string(seed) + (aLeft ? " a-left" : " a-right");
  return m;
}

// Sets up a league with one match outstanding. The records stand out of seed order, so no expected
// result can rest on the order in which they arrive. The summary is worked out once in the
// constructor: a test that changes the records has to call Summarise again.
class SummaryTest : public ::testing::Test {
 protected:
  SummaryTest() {
    config.a = "sh -c 'x<y && z'";
    config.b = "build/strikel";
    config.players = 3;
    config.cycles = 300;
    config.matchsim = "build/matchsim";
    // Seeds 1 to 3; seed 3 with A on the right has no result yet. Seed 1
    // with A on the right had two agents crash.
    records = {Match(3, true, 0, 2), Match(1, true, 2, 0), Match(2, false, 3, 0), Match(1, false, 0, 1),
               Match(2, true, 1, 1)};
    // Index 3 is seed 1 with A on the right; reordering the list above would move the crash and
    // the ssh mark to another match.
    records[3].crashed = 2;
    records[3].overSsh = true;
    summary = Summarise(config, "runs/x", SeedRange{1, 3}, records, {}, {}, 1);
  }

  LeagueConfig config;
  std::vector<MatchRecord> records;
  Summary summary;
};

// For all five matches the mean is 2 / 5 = 0.4. The squared deviations 2.56, 1.96, 0.16, 6.76 and
// 5.76 add up to 17.2, and over 4 degrees of freedom that is the 4.3 under the root.
TEST_F(SummaryTest, CountsAsByHand) {
  const struct {
    const char* what;
    const Record& record;
    int matches, wins, draws, losses, goalsFor, goalsAgainst;
    double mean, low, high;
  } cases[] = {
      // Differences +2 -1 | 0 +3 | -2.
      {"all", summary.all, 5, 2, 1, 2, 6, 4, 0.4, 0.4 - 2.776445 * std::sqrt(4.3 / 5),
       0.4 + 2.776445 * std::sqrt(4.3 / 5)},
      // +2 0 -2: sd 2, half width t(2) * 2 / sqrt(3).
      {"A left", summary.aLeft, 3, 1, 1, 1, 3, 3, 0.0, -4.302653 * 2 / std::sqrt(3.0),
       4.302653 * 2 / std::sqrt(3.0)},
      // -1 +3: sd 2 sqrt(2), half width t(1) * 2.
      {"A right", summary.aRight, 2, 1, 0, 1, 3, 1, 1.0, 1.0 - 12.706205 * 2, 1.0 + 12.706205 * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.record.matches, c.matches);
    EXPECT_EQ(c.record.wins, c.wins);
    EXPECT_EQ(c.record.draws, c.draws);
    EXPECT_EQ(c.record.losses, c.losses);
    EXPECT_EQ(c.record.goalsFor, c.goalsFor);
    EXPECT_EQ(c.record.goalsAgainst, c.goalsAgainst);
    EXPECT_NEAR(c.record.difference.mean, c.mean, 1e-9);
    EXPECT_NEAR(c.record.difference.low, c.low, 1e-4);
    EXPECT_NEAR(c.record.difference.high, c.high, 1e-4);
  }
  // Seed pairs 1 and 2: means 0.5 and 1.5; seed 3 has one match only.
  EXPECT_EQ(summary.pairs.n, 2);
  // Pair means 0.5 and 1.5 have the standard deviation 1 / sqrt(2); divided by sqrt(2) for two
  // pairs this gives the factor 0.5 below.
  EXPECT_NEAR(summary.pairs.mean, 1.0, 1e-12);
  EXPECT_NEAR(summary.pairs.low, 1.0 - 12.706205 * 0.5, 1e-4);
  EXPECT_NEAR(summary.pairs.high, 1.0 + 12.706205 * 0.5, 1e-4);
  EXPECT_EQ(summary.histogram, (std::map<int, int>{{-2, 1}, {-1, 1}, {0, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(summary.matchesWithCrashes, 1);
  EXPECT_EQ(summary.agentsCrashed, 2);
  // The same host name is counted apart for local and ssh matches.
  EXPECT_EQ(summary.hosts, (std::map<std::string, int>{{"here (local)", 4}, {"here over ssh", 1}}));
  // Three seeds, each played twice, make 6, although only 5 results are there.
  EXPECT_EQ(summary.expected(), 6);
}

TEST_F(SummaryTest, LargestWinsAndLossesComeFirstThenBySeed) {
  records.push_back(Match(4, true, 3, 0));
  records.push_back(Match(4, false, 2, 0));
  // The range grows to seed 4 along with the two added records.
  const Summary s = Summarise(config, "runs/x", SeedRange{1, 4}, records, {}, {}, 0);
  auto jobs = [](const std::vector<MatchRecord>& list) {
    std::vector<std::string> names;
    for (const MatchRecord& m : list) names.push_back(JobName(m.job));
    return names;
  };
  // Three at most: +3 of seeds 2 and 4, then the first +2 by seed.
  EXPECT_EQ(jobs(s.bestWins), (std::vector<std::string>{"seed2-a-right", "seed4-a-left", "seed1-a-left"}));
  // Only two matches were lost, so the list stays shorter than three and is not filled up with
  // draws.
  EXPECT_EQ(jobs(s.worstLosses), (std::vector<std::string>{"seed3-a-left", "seed1-a-right"}));
}

TEST_F(SummaryTest, TextSaysWhatWasPlayedAndWhatItShows) {
  // The job without a record is handed over as unplayed with its reason, which the last expected
  // line shows.
  const Summary s = Summarise(config, "runs/x", SeedRange{1, 3}, records,
                              {Unplayed{JobId{3, false}, "no result within 90 s"}}, {}, 0);
  const std::string text = SummaryText(s);
  // Each piece is searched for by itself, so neither their order nor the text between them is
  // fixed. The main interval comes from the pairs, 1 ± 6.35, and not from the mean 0.4 of the five
  // single matches.
  for (const char* line : {
           "  A: sh -c 'x<y && z'\n",
           "  3 against 3, 300 cycles, noise 0.2, timeout 5 s; seeds 1 to 3, each played twice: A on the "
           "left, "
           "then on the right\n",
           "  the agents ran without HOME (so without ~/.vornhal) and without STRIKEL_SCRIPT\n",
           "Played 5 of 6 matches (2 seed pairs complete); agents crashed in 1 matches (2 agents)\n",
           "A won 2, drew 1, lost 2; goals 6 : 4\n",
           "Goal difference per match, A - B: mean +1.00, 95 % interval -5.35 to +7.35\n",
           "  over the 2 seed pairs (each the mean of its two matches), Student's t with 1 degree of "
           "freedom\n",
           "  A on the left:  won 1, drew 1, lost 1; goals 3 : 3; mean 0.00, 95 % interval -4.97 to +4.97 "
           "over 3 "
           "matches\n",
           "Verdict: the interval holds 0: these matches show no difference between A and B.\n",
           "  +3 (3 : 0), seed 2, A on the right:\n    build/matchsim --seed 2 a-right\n",
           "  -2 (0 : 2), seed 3, A on the left:\n    build/matchsim --seed 3 a-left\n",
           "  seed 3, A on the right: failed: no result within 90 s\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
  }
}

// The second case mirrors the first with pairs -2.5, -1.5 and -2. The third has the same mean of 2
// as the first, but with two pairs t is so large that the interval reaches below 0. The last has a
// single pair and hence no interval.
TEST_F(SummaryTest, VerdictFollowsTheInterval) {
  const struct {
    std::vector<MatchRecord> records;
    const char* verdict;
  } cases[] = {
      // Pairs 2.5, 1.5, 2: mean 2, sd 0.5, half width 4.302653 * 0.5 / sqrt(3) = 1.24.
      {{Match(1, true, 2, 0), Match(1, false, 3, 0), Match(2, true, 2, 0), Match(2, false, 2, 1),
        Match(3, true, 2, 0), Match(3, false, 2, 0)},
       "A is better: the whole interval lies above 0."},
      {{Match(1, true, 0, 2), Match(1, false, 0, 3), Match(2, true, 0, 2), Match(2, false, 1, 2),
        Match(3, true, 0, 2), Match(3, false, 0, 2)},
       "B is better: the whole interval lies below 0."},
      // Pairs 2.5 and 1.5: the interval is -4.35 to +8.35.
      {{Match(1, true, 2, 0), Match(1, false, 3, 0), Match(2, true, 2, 0), Match(2, false, 2, 1)},
       "the interval holds 0: these matches show no difference between A and B."},
      {{Match(1, true, 2, 0), Match(1, false, 0, 1)}, "too few seed pairs for an interval: play more seeds."},
  };
  for (const auto& c : cases) {
    const std::string text = SummaryText(Summarise(config, "runs/x", SeedRange{1, 3}, c.records, {}, {}, 0));
    EXPECT_NE(text.find(std::string("Verdict: ") + c.verdict), std::string::npos) << text;
  }
}

TEST_F(SummaryTest, PictureEscapesTheCommands) {
  const std::string svg = SummarySvg(summary);
  // With the start position 0, rfind can match only at the very beginning, so this tests for a
  // prefix.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("sh -c 'x&lt;y &amp;&amp; z'"), std::string::npos);
  // The raw text must be gone as well: an unescaped < would break the XML.
  EXPECT_EQ(svg.find("x<y"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);

  // A long command is cut short before a character, not inside one: 108
  // bytes, then a two-byte "é" that the 110-byte cut would split.
  Summary longCommand = summary;
  longCommand.config.b = std::string(108, 'x') + "\u00e9" + std::string(20, 'y');
  // The ellipsis has to follow the last x directly, so no half of the two-byte character is left
  // between them.
  EXPECT_NE(SummarySvg(longCommand).find(std::string(108, 'x') + "\u2026"), std::string::npos);
}

// The sign has to be chosen after rounding: -0.004 becomes zero at two decimals and must lose its
// minus. The doubles nearest to 0.005 and 2.345 lie slightly further from zero than written, so
// they round to 0.01 and 2.35.
TEST(SignedTest, TwoDecimalsWithASignAndNoNegativeZero) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0, "0.00"},    {-0.0, "0.00"}, {-0.004, "0.00"},
               {0.005, "+0.01"}, {1.0, "+1.00"}, {-2.345, "-2.35"}};
  for (const auto& c : cases) EXPECT_EQ(Signed(c.value), c.text) << c.value;
}

// Time left is the average per finished match times the matches to come: 42 s / 5 * 15 = 126 s,
// shown as 2:06. The bar has 24 places and is rounded down, so 19 of 20 fills 22 and only a
// finished run looks full. The failed count changes neither. No matches at all counts as done,
// which also keeps the zero total out of a division.
TEST(ProgressTest, LineShowsDoneTotalTimeGoneAndLeft) {
  const struct {
    int done, failed, total;
    double elapsed;
    const char* line;
  } cases[] = {
      {0, 0, 10, 0.4, "[------------------------] 0/10 matches  0:00 gone, time left not known yet"},
      {5, 1, 20, 42, "[######------------------] 5/20 matches, 1 failed  0:42 gone, about 2:06 left"},
      {19, 0, 20, 3600, "[######################--] 19/20 matches  1:00:00 gone, about 3:09 left"},
      {20, 0, 20, 3725, "[########################] 20/20 matches  1:02:05 gone, done"},
      {0, 0, 0, 0, "[########################] 0/0 matches  0:00 gone, done"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressLine(c.done, c.failed, c.total, c.elapsed), c.line);
}

}  // namespace
}  // namespace league
