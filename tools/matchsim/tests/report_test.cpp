#include "report.h"

#include <gtest/gtest.h>

namespace matchsim {
namespace {

MatchResult SampleResult() {
  MatchResult r;
  r.teams = {{"Vantrel", "Kordane"}};
  r.score[0] = 2;
  r.score[1] = 1;
  r.cycles = 3000;
  r.kicks[0] = 40;
  r.kicks[1] = 35;
  r.goals = {Goal{345, Side::kLeft}, Goal{1200, Side::kRight}, Goal{2999, Side::kLeft}};
  r.crashes = {Crash{Side::kRight, "Kordane", 4, 12, "gave no \"D\" within 5 s"}};
  r.seed = 7;
  return r;
}

TEST(ReportTest, SummaryLineHoldsScoreCyclesKicksAndCrashes) {
  MatchResult r = SampleResult();
  EXPECT_EQ(SummaryLine(r), "Vantrel 2 : 1 Kordane after 3000 cycles (300 s); kicks 40 : 35; crashed 1");
  r.interrupted = true;
  r.cycles = 1234;
  EXPECT_EQ(SummaryLine(r),
            "interrupted: Vantrel 2 : 1 Kordane after 1234 cycles (123.4 s); kicks 40 : 35; crashed 1");
}

TEST(ReportTest, ResultJsonHoldsEverythingOnOneLine) {
  EXPECT_EQ(ResultJson(SampleResult()),
            "{\"teams\":[\"Vantrel\",\"Kordane\"],\"score\":[2,1],\"cycles\":3000,\"kicks\":[40,35],"
            "\"goals\":[{\"cycle\":345,\"side\":\"left\"},{\"cycle\":1200,\"side\":\"right\"},"
            "{\"cycle\":2999,\"side\":\"left\"}],\"crashed\":1,\"crashes\":[{\"team\":\"Kordane\",\"side\":"
            "\"right\","
            "\"unum\":4,\"cycle\":12,\"reason\":\"gave no \\\"D\\\" within 5 "
            "s\"}],\"seed\":7,\"interrupted\":false}");
}

TEST(ReportTest, JsonStringsEscapeQuotesBackslashesAndControls) {
  EXPECT_EQ(JsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
}

}  // namespace
}  // namespace matchsim
