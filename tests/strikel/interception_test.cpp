// Steps to the ball, the fastest team mate and the strategic position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "support/scene.h"
#include "worldmodel.h"

namespace {

using strikel_test::BallSeen;
using strikel_test::Near;
using strikel_test::PlayerSeen;
using strikel_test::Scene;
using tesk::Vector3f;

// With no flag ever seen the agent stands exactly at the centre, so percepts
// translate into positions without rounding from the own position.
const Vector3f kCentre(0, 0, 0);

class InterceptionTest : public ::testing::Test {
 protected:
  WorldModel& wm() { return scene_.wm(); }
  void See(const std::string& state, const std::string& objects) {
    wm().Parse("S(GameState " + state + ")(Vision" + objects + ")");
  }
  int StepsToBall() { return wm().GetNeedStepsSetTo(wm().GetMyObject(), WorldModel::VO_BALL); }
  Scene scene_;
};

TEST_F(InterceptionTest, StepsToARestingBall) {
  struct Case {
    const char* pol;
    int steps;
  };
  const Case cases[] = {
      {"(pol 0 0 0)", 0},   {"(pol 1 0 0)", 4},   {"(pol 1.5 0 0)", 6},  // 0.3 times 5 lies just below 1.5
      {"(pol 1.2 0 0)", 5}, {"(pol 10 0 0)", 20}, {"(pol 80 30 0)", 20},
  };
  for (const Case& c : cases) {
    See("(team left) (unum 5) (playmode PlayOn)", std::string(" (Ball ") + c.pol + ")");
    // The second message makes the ball's speed zero.
    See("(time 1)", std::string(" (Ball ") + c.pol + ")");
    EXPECT_EQ(StepsToBall(), c.steps) << c.pol;
  }
}

TEST_F(InterceptionTest, BallEscapingAsFastAsTheRunnerIsNeverReached) {
  See("(team left) (unum 5) (playmode PlayOn)", " (Ball (pol 1 0 0))");
  See("(time 1)", " (Ball (pol 1.3 0 0))");
  EXPECT_EQ(StepsToBall(), 20);
}

// The step count skips the stepping for a ball that cannot come within
// reach; it must still be the count the plain stepping gives, near the edge
// of reach too.
TEST_F(InterceptionTest, StepsToAMovingBallAreThoseOfThePlainStepping) {
  uint32_t state = 99;
  auto uniform = [&state](float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
  };
  See("(team left) (unum 5) (playmode PlayOn)", " (Ball (pol 1 0 0))");
  int far = 0;
  for (int i = 0; i < 3000; ++i) {
    // A third of the balls roll straight at the runner and come within
    // reach around the last steps, a third roll slowly anywhere, the others
    // jump anywhere.
    float d1 = uniform(0, 14);
    const float t1 = uniform(-180, 180);
    float d2 = uniform(0, 14);
    float t2 = uniform(-180, 180);
    if (i % 3 == 0) {
      const float v = uniform(0, 0.5f);
      d2 = (17 + static_cast<float>(i % 4)) * (v + 0.3f) + uniform(-0.05f, 0.05f);
      d1 = d2 + v;
      t2 = t1;
    } else if (i % 3 == 1) {
      d2 = d1 + uniform(-0.4f, 0.4f);
      t2 = t1 + uniform(-2, 2);
    }
    char objects[160];
    std::snprintf(objects, sizeof objects, " (Ball (pol %.4f %.3f 0))", d1, t1);
    See("(time 1)", objects);
    std::snprintf(objects, sizeof objects, " (Ball (pol %.4f %.3f %.3f))", d2, t2,
                  i % 3 == 0 ? 0.0f : uniform(-2, 2));
    See("(time 2)", objects);

    const Vector3f runner = wm().GetObjectPosition(wm().GetMyObject());
    Vector3f target = wm().GetObjectPosition(WorldModel::VO_BALL);
    const Vector3f speed = wm().GetObjectSpeed(WorldModel::VO_BALL);
    int expected = 0;
    while (static_cast<long double>((target - runner).Length()) > static_cast<long double>(0.3) * expected &&
           expected <= 19) {
      target = target + speed;
      ++expected;
    }
    far += expected == 20;
    ASSERT_EQ(StepsToBall(), expected) << objects;
  }
  EXPECT_GT(far, 100);
}

// Around the edge of each step's reach, the few floats either side of 0.3 m
// times the steps: the count must be the plain stepping's, which compares
// each length with the exact product.
TEST_F(InterceptionTest, StepsAtTheEdgeOfEveryReach) {
  See("(team left) (unum 5) (playmode PlayOn)", " (Ball (pol 1 0 0))");
  for (int k = 0; k <= 20; ++k) {
    float d = static_cast<float>(0.3 * k);
    for (int i = 0; i < 3; ++i) d = std::nextafter(d, 0.0f);
    for (int i = 0; i < 7; ++i, d = std::nextafter(d, 100.0f)) {
      char objects[64];
      std::snprintf(objects, sizeof objects, " (Ball (pol %.9g 0 0))", d);
      See("(time 1)", objects);
      See("(time 2)", objects);  // at rest
      const Vector3f runner = wm().GetObjectPosition(wm().GetMyObject());
      const long double distance = (wm().GetObjectPosition(WorldModel::VO_BALL) - runner).Length();
      int expected = 0;
      while (distance > static_cast<long double>(0.3) * expected && expected <= 19) ++expected;
      ASSERT_EQ(StepsToBall(), expected) << objects;
    }
  }
}

TEST_F(InterceptionTest, BallOutsidePlayOnIsNotExtrapolated) {
  See("(team left) (unum 5) (playmode KickIn_Left)", " (Ball (pol 1 0 0))");
  See("(time 1)", " (Ball (pol 1.3 0 0))");
  EXPECT_EQ(StepsToBall(), 5);
}

TEST_F(InterceptionTest, FastestTeamMate) {
  const std::string state = "(team left) (unum 5)";
  const Vector3f ball(6, 0, 0);
  // Never-seen team mates 1 to 4 stand where the agent stands and win the tie.
  See(state, BallSeen(kCentre, ball, TI_LEFT));
  EXPECT_EQ(wm().GetFastestInSetTo(WorldModel::PS_TEAMMATES, WorldModel::VO_BALL), WorldModel::VO_OUR1);

  // All seen, the agent nearest: it goes.
  std::string mates;
  for (int id = 1; id <= 11; ++id) {
    if (id != 5) mates += PlayerSeen(kCentre, Vector3f(-10.0f - id, 20, 0), TI_LEFT, "Vantrel", id);
  }
  See(state, BallSeen(kCentre, ball, TI_LEFT) + mates);
  EXPECT_EQ(wm().GetFastestInSetTo(WorldModel::PS_TEAMMATES, WorldModel::VO_BALL), wm().GetMyObject());
  EXPECT_EQ(wm().GetFastestInSetTo(WorldModel::PS_TEAM, WorldModel::VO_BALL), wm().GetMyObject());

  // A mate one step nearer wins; a mate at the same step count but nearer in
  // metres wins too.
  See(state,
      BallSeen(kCentre, ball, TI_LEFT) + PlayerSeen(kCentre, Vector3f(5, 0, 0), TI_LEFT, "Vantrel", 8));
  EXPECT_EQ(wm().GetFastestInSetTo(WorldModel::PS_TEAMMATES, WorldModel::VO_BALL), WorldModel::VO_OUR8);
}

// An object never seen is logged each time it is asked for; the search asks
// for the target and for each candidate as the step count of every
// candidate does, so the error lines keep their number and order.
TEST_F(InterceptionTest, FastestTeamMateAsksForUnseenObjectsAsOftenAsTheStepCounts) {
  auto unknown = [](std::initializer_list<int> objects) {
    std::string lines;
    for (int obj : objects)
      lines += "ERROR: (WorldMode::GetVisionSense) unknown VisionObject " + std::to_string(obj) + "\n";
    return lines;
  };
  // Only the ball and the agent itself (14) seen: every other mate twice.
  See("(team left) (unum 5) (playmode PlayOn)", BallSeen(kCentre, Vector3f(6, 0, 0), TI_LEFT));
  See("(time 1)", BallSeen(kCentre, Vector3f(6.1f, 0, 0), TI_LEFT));
  scene_.TakeLog();
  wm().GetFastestInSetTo(WorldModel::PS_TEAMMATES, WorldModel::VO_BALL);
  EXPECT_EQ(scene_.TakeLog(),
            unknown({10, 10, 11, 11, 12, 12, 13, 13, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20}));

  // No ball either: the ball once for the search, then twice for each step
  // count (its position and its speed).
  Scene fresh;
  fresh.wm().Parse("S(GameState (team left) (unum 5) (playmode PlayOn))(Vision)");
  fresh.TakeLog();
  fresh.wm().GetFastestInSetTo(WorldModel::PS_TEAMMATES, WorldModel::VO_BALL);
  EXPECT_EQ(fresh.TakeLog(),
            unknown({0, 10, 10, 0, 0, 11, 11, 0, 0, 12, 12, 0, 0, 13, 13, 0, 0, 0,  0,  15, 15, 0,
                     0, 16, 16, 0, 0, 17, 17, 0, 0, 18, 18, 0, 0, 19, 19, 0, 0, 20, 20, 0,  0}));
}

TEST_F(InterceptionTest, OpponentsAreSearchedAmongAllOpponents) {
  std::string players;
  for (int id = 1; id <= 11; ++id) {
    players += PlayerSeen(kCentre, Vector3f(30, -20.0f + 3 * id, 0), TI_LEFT, "Rival", id);
  }
  players += PlayerSeen(kCentre, Vector3f(19, 1, 0), TI_LEFT, "Rival", 10);  // the later percept counts
  See("(team left) (unum 5)", BallSeen(kCentre, Vector3f(20, 0, 0), TI_LEFT) + players);
  EXPECT_EQ(wm().GetFastestInSetTo(WorldModel::PS_OPPONENTS, WorldModel::VO_BALL), WorldModel::VO_OPP10);
  EXPECT_EQ(wm().GetFastestInSetTo(WorldModel::PS_ALL, WorldModel::VO_BALL), WorldModel::VO_OPP10);
}

TEST_F(InterceptionTest, StrategicPositions) {
  struct Case {
    int unum;
    Vector3f ball;
    Vector3f expected;
  };
  const Case cases[] = {
      {1, Vector3f(30, 20, 0), Vector3f(0, 0, 0)},       // zero attraction, both bounds 0
      {2, Vector3f(20, 10, 0), Vector3f(-30, 11, 0)},    // above maxX
      {4, Vector3f(-20, 0, 0), Vector3f(-20, 0.5f, 0)},  // behind the ball
      {4, Vector3f(-50, 0, 0), Vector3f(-45, 0.5f, 0)},  // minX overrides behind-ball
      {9, Vector3f(-40, 0, 0), Vector3f(-2, 5, 0)},      // below minX
      {7, Vector3f(10, -10, 0), Vector3f(9, 8, 0)},      // inside the bounds
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.wm().Parse("S(GameState (team left) (unum " + std::to_string(c.unum) + "))(Vision" +
                     BallSeen(kCentre, c.ball, TI_LEFT) + ")");
    EXPECT_TRUE(Near(scene.wm().GetStrategicPosition(), c.expected, 1e-3f)) << "unum " << c.unum;
  }
}

TEST_F(InterceptionTest, StrategicPositionWithoutAUniformNumberIsTheOwnPosition) {
  See("(team left)", BallSeen(kCentre, Vector3f(10, 0, 0), TI_LEFT));
  EXPECT_TRUE(wm().GetStrategicPosition() == wm().GetMyPosition());
}

}  // namespace
