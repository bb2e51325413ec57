#include "referee.h"

#include <gtest/gtest.h>

#include "constants.h"

namespace matchsim {
namespace {

class RefereeTest : public ::testing::Test {
 protected:
  RefereeTest() : referee(10000) {}

  // One cycle as the match plays it.
  void Cycle() {
    world.Step(referee.BallFixed());
    referee.Update(world);
  }
  void Cycles(int n) {
    for (int i = 0; i < n; ++i) Cycle();
  }
  // Up to the first kick-off, then a kick starts play.
  void StartPlay() {
    Cycles(kFirstKickOffCycle);
    ASSERT_EQ(referee.mode(), PlayMode::kKickOffLeft);
    referee.OnKick();
    ASSERT_EQ(referee.mode(), PlayMode::kPlayOn);
    ASSERT_FALSE(referee.BeamAllowed());
  }
  // Puts a player of `side` just behind a ball at (x, y) and kicks it flat
  // in the direction (dx, dy) with `power`.
  void KickFrom(Side side, float x, float y, float dx, float dy, float power, float angle = 0.0f) {
    world.PlaceBall(x, y);
    const float length = std::sqrt(dx * dx + dy * dy);
    const int p = world.AddBody(side, 5, x - dx / length * 0.4f, y - dy / length * 0.4f);
    world.Kick(p, angle, power);
    world.Teleport(p, -40.0f * SideSign(side), 0.0f);  // out of the ball's way
  }
  // Cycles until the play mode leaves play-on, at most `limit`.
  void PlayUntilStopped(int limit = 200) {
    for (int i = 0; i < limit && referee.mode() == PlayMode::kPlayOn; ++i) Cycle();
  }
  void ExpectBallAt(float x, float y) {
    EXPECT_NEAR(world.ball().pos.x(), x, 1e-3f);
    EXPECT_NEAR(world.ball().pos.y(), y, 1e-3f);
  }

  World world;
  Referee referee;
};

TEST_F(RefereeTest, TeamsLineUpThenTheLeftKicksOff) {
  EXPECT_EQ(referee.mode(), PlayMode::kBeforeKickOff);
  EXPECT_TRUE(referee.BeamAllowed());
  Cycles(kFirstKickOffCycle - 1);
  EXPECT_EQ(referee.mode(), PlayMode::kBeforeKickOff);
  Cycle();
  EXPECT_EQ(referee.mode(), PlayMode::kKickOffLeft);
  EXPECT_FALSE(referee.BeamAllowed());
  EXPECT_TRUE(referee.BallFixed());
}

TEST_F(RefereeTest, OnlyTheKickingSidesNumberNineMayTakeTheKickOff) {
  Cycles(kFirstKickOffCycle);
  Body body;
  const std::tuple<Side, int, bool> cases[] = {
      {Side::kLeft, 9, true}, {Side::kLeft, 8, false}, {Side::kRight, 9, false}, {Side::kRight, 1, false}};
  for (const auto& [side, unum, allowed] : cases) {
    body.side = side;
    body.unum = unum;
    EXPECT_EQ(referee.KickAllowed(body), allowed) << unum;
  }
}

TEST_F(RefereeTest, KickOffNobodyTakesGoesOnAsPlayOn) {
  Cycles(kFirstKickOffCycle + kSetPlayTimeoutCycles - 1);
  EXPECT_EQ(referee.mode(), PlayMode::kKickOffLeft);
  Cycle();
  EXPECT_EQ(referee.mode(), PlayMode::kPlayOn);
}

TEST_F(RefereeTest, BallOverTheSideLineGoesToTheTeamThatDidNotTouchItLast) {
  struct Case {
    Side kicker;
    float dy;
    PlayMode mode;
    float lineY;
  };
  const Case cases[] = {
      {Side::kLeft, 1.0f, PlayMode::kKickInRight, kFieldWidth / 2.0f},
      {Side::kRight, 1.0f, PlayMode::kKickInLeft, kFieldWidth / 2.0f},
      {Side::kLeft, -1.0f, PlayMode::kKickInRight, -kFieldWidth / 2.0f},
  };
  for (const Case& c : cases) {
    world = World();
    referee = Referee(10000);
    StartPlay();
    KickFrom(c.kicker, 10.0f, c.dy * 30.0f, 0.5f, c.dy, 60.0f);
    PlayUntilStopped();
    EXPECT_EQ(referee.mode(), c.mode);
    // Laid on the line where it crossed: it ran 1 m along x for every 2 m across.
    ExpectBallAt(10.0f + 0.5f * (4.0f + kBallRadius), c.lineY);
    EXPECT_TRUE(referee.BallFixed());
    Body taker;
    taker.side = c.mode == PlayMode::kKickInLeft ? Side::kLeft : Side::kRight;
    EXPECT_TRUE(referee.KickAllowed(taker));
    taker.side = OtherSide(taker.side);
    EXPECT_FALSE(referee.KickAllowed(taker));
  }
}

TEST_F(RefereeTest, KickInNobodyTakesGoesOnAsPlayOn) {
  StartPlay();
  KickFrom(Side::kLeft, 0.0f, 30.0f, 0.0f, 1.0f, 60.0f);
  PlayUntilStopped();
  ASSERT_EQ(referee.mode(), PlayMode::kKickInRight);
  Cycles(kSetPlayTimeoutCycles);
  EXPECT_EQ(referee.mode(), PlayMode::kPlayOn);
}

TEST_F(RefereeTest, GoalBetweenThePostsCountsAndTheConcedingSideKicksOff) {
  StartPlay();
  KickFrom(Side::kLeft, 45.0f, 1.0f, 1.0f, 0.0f, 100.0f);
  PlayUntilStopped();
  EXPECT_EQ(referee.mode(), PlayMode::kGoalLeft);
  EXPECT_EQ(referee.score(Side::kLeft), 1);
  EXPECT_EQ(referee.score(Side::kRight), 0);
  ASSERT_EQ(referee.goals().size(), 1u);
  EXPECT_EQ(referee.goals()[0].side, Side::kLeft);
  EXPECT_EQ(referee.goals()[0].cycle, referee.cycle());
  Cycles(kGoalPauseCycles);
  EXPECT_EQ(referee.mode(), PlayMode::kBeforeKickOff);
  EXPECT_TRUE(referee.BeamAllowed());
  ExpectBallAt(0.0f, 0.0f);
  Cycles(kBeforeKickOffCycles);
  EXPECT_EQ(referee.mode(), PlayMode::kKickOffRight);
}

TEST_F(RefereeTest, GoalIntoTheLeftGoalCountsForTheRight) {
  StartPlay();
  KickFrom(Side::kRight, -45.0f, -1.0f, -1.0f, 0.0f, 100.0f);
  PlayUntilStopped();
  EXPECT_EQ(referee.mode(), PlayMode::kGoalRight);
  EXPECT_EQ(referee.score(Side::kRight), 1);
}

TEST_F(RefereeTest, GoalNamesTheLastPlayerToTouchTheBallAsItsScorer) {
  struct Case {
    Side kicker;
    float x;   // where the kick is taken
    float dx;  // which way
    Side credited;
    bool ownGoal;
  };
  const Case cases[] = {
      {Side::kLeft, 45.0f, 1.0f, Side::kLeft, false},
      {Side::kLeft, -45.0f, -1.0f, Side::kRight, true},
      {Side::kRight, -45.0f, -1.0f, Side::kRight, false},
      {Side::kRight, 45.0f, 1.0f, Side::kLeft, true},
  };
  for (const Case& c : cases) {
    World fresh;
    world = fresh;
    referee = Referee(10000);
    StartPlay();
    KickFrom(c.kicker, c.x, 1.0f, c.dx, 0.0f, 100.0f);
    PlayUntilStopped();
    ASSERT_EQ(referee.goals().size(), 1u);
    const Goal& goal = referee.goals()[0];
    EXPECT_EQ(goal.side, c.credited);
    EXPECT_TRUE(goal.hasScorer);
    EXPECT_EQ(goal.scorerSide, c.kicker);
    EXPECT_EQ(goal.scorerUnum, 5);
    EXPECT_EQ(goal.ownGoal(), c.ownGoal);
  }
}

TEST_F(RefereeTest, FastBallCrossingBetweenThePostsCountsWhereverTheStepEnds) {
  StartPlay();
  // Aimed so that it passes the line 3.4 m from the centre, but the cycle
  // in which it crosses ends 3.8 m from it, beside the post.
  KickFrom(Side::kLeft, 52.0f, 2.8f, 1.0f, 1.0f, 100.0f);
  PlayUntilStopped();
  EXPECT_EQ(referee.mode(), PlayMode::kGoalLeft);
}

TEST_F(RefereeTest, BallBesideThePostIsNoGoal) {
  struct Case {
    Side lastTouch;
    PlayMode mode;
    float x;
    float y;
  };
  // Attackers last: back to the defenders at their goal area; defenders
  // last: a kick-in for the attackers from the corner.
  const Case cases[] = {
      {Side::kLeft, PlayMode::kKickInRight, kFieldLength / 2.0f - kGoalAreaSize,
       kGoalWidth / 2.0f + kGoalAreaSize},
      {Side::kRight, PlayMode::kKickInLeft, kFieldLength / 2.0f, kFieldWidth / 2.0f},
  };
  for (const Case& c : cases) {
    world = World();
    referee = Referee(10000);
    StartPlay();
    // Towards the right goal line, 4 m off the centre: just outside the post.
    KickFrom(c.lastTouch, 45.0f, 4.0f, 1.0f, 0.0f, 100.0f);
    PlayUntilStopped();
    EXPECT_EQ(referee.mode(), c.mode);
    EXPECT_EQ(referee.score(Side::kLeft) + referee.score(Side::kRight), 0);
    ExpectBallAt(c.x, c.y);
  }
}

TEST_F(RefereeTest, BallOverTheCrossbarIsNoGoal) {
  StartPlay();
  // Steepest kick: it passes the line near the top of its flight, 4 m up.
  KickFrom(Side::kLeft, 45.4f, 0.0f, 1.0f, 0.0f, 100.0f, kKickMaxAngle);
  PlayUntilStopped();
  EXPECT_EQ(referee.mode(), PlayMode::kKickInRight);
  EXPECT_EQ(referee.score(Side::kLeft), 0);
}

TEST_F(RefereeTest, KickInThatKeepsComingStraightBackGoesToTheOtherTeamTheFourthTime) {
  // Regression: a kick-in from the corner into a defender who stands in the
  // way came straight back out, and the same kick-in was given again, for
  // ever. The defender stands at the corner; each kick-in goes into it.
  StartPlay();
  KickFrom(Side::kRight, 50.0f, 20.0f, 1.0f, 0.0f, 60.0f);  // a defender sends it over its goal line
  PlayUntilStopped();
  ASSERT_EQ(referee.mode(), PlayMode::kKickInLeft);
  ExpectBallAt(kFieldLength / 2.0f, kFieldWidth / 2.0f);
  world.AddBody(Side::kRight, 2, 51.6f, 33.1f);
  struct Case {
    bool playedInBetween;  // somebody kicks the ball before it goes out again
    PlayMode next;
  };
  const Case cases[] = {
      {false, PlayMode::kKickInLeft},   // the first repeat
      {false, PlayMode::kKickInLeft},   // the second
      {false, PlayMode::kKickInRight},  // one too many: the other team's
      {false, PlayMode::kKickInLeft},   // which kicks into its own player: no repeat
      {false, PlayMode::kKickInLeft},   // the first repeat again
      {true, PlayMode::kKickInLeft},    // a kick in play ends the run ...
      {false, PlayMode::kKickInLeft},
      {false, PlayMode::kKickInLeft},  // ... so this is only the second repeat
      {false, PlayMode::kKickInRight},
  };
  for (const Case& c : cases) {
    const Side taker = referee.mode() == PlayMode::kKickInLeft ? Side::kLeft : Side::kRight;
    KickFrom(taker, kFieldLength / 2.0f, kFieldWidth / 2.0f, -1.0f, -1.0f, 60.0f);
    referee.OnKick();
    if (c.playedInBetween) referee.OnKick();
    PlayUntilStopped();
    EXPECT_EQ(referee.mode(), c.next) << PlayModeWord(referee.mode());
    ExpectBallAt(kFieldLength / 2.0f, kFieldWidth / 2.0f);
  }
}

TEST_F(RefereeTest, MatchEndsAfterItsCycles) {
  Referee shortMatch(30);
  for (int i = 0; i < 29; ++i) shortMatch.Update(world);
  EXPECT_NE(shortMatch.mode(), PlayMode::kGameOver);
  shortMatch.Update(world);
  EXPECT_EQ(shortMatch.mode(), PlayMode::kGameOver);
  shortMatch.OnKick();
  EXPECT_EQ(shortMatch.mode(), PlayMode::kGameOver);
  Body anyone;
  EXPECT_FALSE(shortMatch.KickAllowed(anyone));
}

TEST(PlayModeTest, WordsAreTheOnesTheAgentsKnow) {
  EXPECT_STREQ(PlayModeWord(PlayMode::kBeforeKickOff), "BeforeKickOff");
  EXPECT_STREQ(PlayModeWord(PlayMode::kKickOffLeft), "KickOff_Left");
  EXPECT_STREQ(PlayModeWord(PlayMode::kKickOffRight), "KickOff_Right");
  EXPECT_STREQ(PlayModeWord(PlayMode::kPlayOn), "PlayOn");
  EXPECT_STREQ(PlayModeWord(PlayMode::kKickInLeft), "KickIn_Left");
  EXPECT_STREQ(PlayModeWord(PlayMode::kKickInRight), "KickIn_Right");
  EXPECT_STREQ(PlayModeWord(PlayMode::kGoalLeft), "Goal_Left");
  EXPECT_STREQ(PlayModeWord(PlayMode::kGoalRight), "Goal_Right");
  EXPECT_STREQ(PlayModeWord(PlayMode::kGameOver), "GameOver");
}

}  // namespace
}  // namespace matchsim
