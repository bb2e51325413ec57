/*
 * Compares the text made from match results and events with literals, character by character. One
 * sample result feeds both the summary line for people and the JSON object for programs, so the
 * two can be read side by side; single events, string escaping and number formatting have their
 * own tests. Since whole strings are compared, a change in key order or spacing fails as well.
 */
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
  // The goals agree with the 2 : 1 score and cover the three kinds: scored, own goal and
  // untouched. Their scorerSide keeps its default, which the expected texts show as left; that
  // makes the second, credited to the right, an own goal.
  r.goals = {Goal{345, Side::kLeft}, Goal{1200, Side::kRight}, Goal{2999, Side::kLeft}};
  r.goals[0].hasScorer = true;  // Vantrel 9 scores
  r.goals[0].scorerUnum = 9;
  r.goals[1].hasScorer = true;  // Vantrel 4 puts it into its own goal
  r.goals[1].scorerUnum = 4;    // and the third goal nobody touched
  // The quotes in the reason make the JSON test go through escaping.
  r.crashes = {Crash{Side::kRight, "Kordane", 4, 12, "gave no \"D\" within 5 s"}};
  r.kicksByPlayer = {PlayerKicks{Side::kLeft, 9, 40}, PlayerKicks{Side::kRight, 4, 35}};
  r.seed = 7;
  return r;
}

TEST(ReportTest, SummaryLineHoldsScoreCyclesKicksCrashesAndScorers) {
  MatchResult r = SampleResult();
  // An own goal names the team of the player who touched the ball, an untouched goal the team that
  // gains by it.
  const std::string goals =
      "; goals: Vantrel 9 at cycle 345, own goal by Vantrel 4 at cycle 1200, for Vantrel, untouched at cycle "
      "2999";
  EXPECT_EQ(SummaryLine(r),
            "Vantrel 2 : 1 Kordane after 3000 cycles (300 s); kicks 40 : 35; crashed 1" + goals);
  r.interrupted = true;
  // Ten cycles make a second, so 1234 cycles print as 123.4 s while 3000 print as a plain 300.
  r.cycles = 1234;
  EXPECT_EQ(
      SummaryLine(r),
      "interrupted: Vantrel 2 : 1 Kordane after 1234 cycles (123.4 s); kicks 40 : 35; crashed 1" + goals);
  // The goal list, not the score, decides on the last part: with the score still 2 : 1, an empty
  // list drops "; goals:" altogether.
  r.goals.clear();
  EXPECT_EQ(SummaryLine(r),
            "interrupted: Vantrel 2 : 1 Kordane after 1234 cycles (123.4 s); kicks 40 : 35; crashed 1");
}

TEST(ReportTest, ResultJsonHoldsEverythingOnOneLine) {
  EXPECT_EQ(
      ResultJson(SampleResult()),
      "{\"teams\":[\"Vantrel\",\"Kordane\"],\"score\":[2,1],\"cycles\":3000,\"kicks\":[40,35],"
      "\"goals\":[{\"cycle\":345,\"side\":\"left\",\"scorer\":{\"side\":\"left\",\"unum\":9},"
      "\"own_goal\":false},{\"cycle\":1200,\"side\":\"right\",\"scorer\":{\"side\":\"left\",\"unum\":4},"
      "\"own_goal\":true},{\"cycle\":2999,\"side\":\"left\",\"scorer\":null,\"own_goal\":false}],"
      "\"crashed\":1,\"crashes\":[{\"team\":\"Kordane\",\"side\":\"right\","
      "\"unum\":4,\"cycle\":12,\"reason\":\"gave no \\\"D\\\" within 5 "
      "s\"}],\"seed\":7,\"interrupted\":false,\"kicks_by_player\":[{\"side\":\"left\",\"unum\":9,"
      "\"kicks\":40},{\"side\":\"right\",\"unum\":4,\"kicks\":35}]}");
}

TEST(ReportTest, EventsAreOneLineOfJsonEach) {
  MatchEvent kick;
  kick.kind = MatchEvent::Kind::kKick;
  kick.cycle = 146;
  kick.side = Side::kRight;
  kick.unum = 9;
  // The kicker's height is set but not written: "pos" has two coordinates, "ball" three. Rounding
  // to three decimals turns -0.7284 into -0.728.
  kick.kickerPos = tesk::Vector3f(-0.7284f, 0.5f, 0.22f);
  kick.ballPos = tesk::Vector3f(-0.335f, 0.444f, 0.111f);
  kick.power = 100.0f;
  kick.angleDeg = 12.5f;
  MatchEvent goal;
  goal.kind = MatchEvent::Kind::kGoal;
  goal.cycle = 812;
  goal.side = Side::kLeft;
  // A right player scores for the left, which is what makes own_goal true.
  goal.goal = Goal{812, Side::kLeft, true, Side::kRight, 4};
  goal.score[0] = 1;
  MatchEvent untouched = goal;
  // The copy still holds the right's number 4 as scorer. With hasScorer false these leftovers must
  // not show: scorer is null and own_goal false.
  untouched.goal.hasScorer = false;
  MatchEvent mode;
  mode.kind = MatchEvent::Kind::kMode;
  mode.cycle = 280;
  mode.mode = PlayMode::kKickInRight;
  MatchEvent crash;
  crash.kind = MatchEvent::Kind::kCrash;
  crash.cycle = 39;
  crash.side = Side::kRight;
  crash.unum = 2;
  crash.team = "Kordane";
  crash.reason = "sent init for the team \"X\"";
  const std::pair<MatchEvent, const char*> cases[] = {
      {kick,
       "{\"event\":\"kick\",\"cycle\":146,\"side\":\"right\",\"unum\":9,\"pos\":[-0.728,0.5],"
       "\"ball\":[-0.335,0.444,0.111],\"power\":100,\"angle\":12.5}"},
      {goal,
       "{\"event\":\"goal\",\"cycle\":812,\"side\":\"left\",\"scorer\":{\"side\":\"right\",\"unum\":4},"
       "\"own_goal\":true,\"score\":[1,0]}"},
      {untouched,
       "{\"event\":\"goal\",\"cycle\":812,\"side\":\"left\",\"scorer\":null,\"own_goal\":false,"
       "\"score\":[1,0]}"},
      {mode, "{\"event\":\"mode\",\"cycle\":280,\"mode\":\"KickIn_Right\"}"},
      {crash,
       "{\"event\":\"crash\",\"cycle\":39,\"side\":\"right\",\"team\":\"Kordane\",\"unum\":2,"
       "\"reason\":\"sent init for the team \\\"X\\\"\"}"},
  };
  for (const auto& [event, json] : cases) EXPECT_EQ(EventJson(event), json);
}

TEST(ReportTest, JsonStringsEscapeQuotesBackslashesAndControls) {
  EXPECT_EQ(JsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
  EXPECT_EQ(JsonString(std::string("\r\t\x1f\0\xc3\xa9", 6)), "\"\\r\\t\\u001F\\u0000\xc3\xa9\"");
}

// Numbers keep the simulator's fixed form, which RapidJSON's Double would not.
TEST(ReportTest, JsonNumbersAreWrittenAsFormatNumberWritesThem) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.StartArray();
  // 0.1f widened to double is about 0.1000000015; three decimals bring it back to 0.1. The value
  // -0.0001 again loses its sign.
  for (double value : {105.0, 0.111, -2.5, -0.0001, double{0.1f}}) PutNumber(&w, value, 3);
  w.EndArray();
  EXPECT_EQ(JsonText(buffer), "[105,0.111,-2.5,0,0.1]");
}

}  // namespace
}  // namespace matchsim
