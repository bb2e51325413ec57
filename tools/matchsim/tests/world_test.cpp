#include "world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "constants.h"

namespace matchsim {
namespace {

using tesk::Vector3f;

class WorldTest : public ::testing::Test {
 protected:
  // Steps until the ball has stopped, at most `limit` cycles; the number taken.
  int StepUntilBallRests(int limit) {
    for (int i = 1; i <= limit; ++i) {
      world.Step(false);
      const Vector3f& v = world.ball().vel;
      if (v.x() == 0.0f && v.y() == 0.0f && v.z() == 0.0f) return i;
    }
    return limit + 1;
  }

  World world;
};

TEST_F(WorldTest, FullDriveCoversAboutThreeTenthsOfAMetrePerCycle) {
  const int p = world.AddBody(Side::kLeft, 9, -20.0f, 0.0f);
  world.SetDrive(p, Vector3f(100.0f, 0.0f, 0.0f));
  float before = world.body(p).pos.x();
  std::vector<float> steps;
  for (int i = 0; i < 8; ++i) {
    world.Step(false);
    steps.push_back(world.body(p).pos.x() - before);
    before = world.body(p).pos.x();
  }
  EXPECT_NEAR(steps[0], 0.2f, 1e-4f);  // from a standstill
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(steps[i], 0.3f, 1e-4f) << "cycle " << i;
  EXPECT_FLOAT_EQ(world.body(p).pos.y(), 0.0f);
  EXPECT_FLOAT_EQ(world.body(p).pos.z(), kAgentRadius);
}

TEST_F(WorldTest, DriveLongerThanTheMaximumIsCutAndUpwardPushIgnored) {
  const int p = world.AddBody(Side::kLeft, 9, -20.0f, 0.0f);
  world.SetDrive(p, Vector3f(0.0f, 300.0f, 500.0f));
  EXPECT_FLOAT_EQ(world.body(p).drive.y(), kMaxDriveForce);
  EXPECT_FLOAT_EQ(world.body(p).drive.z(), 0.0f);
  // Regression: near the float limit the length overflowed and the drive
  // came out as nothing.
  const float big = 3.4e38f;
  const std::pair<Vector3f, Vector3f> cut[] = {
      {Vector3f(big, 0.0f, 0.0f), Vector3f(kMaxDriveForce, 0.0f, 0.0f)},
      {Vector3f(-big, 1.0f, big), Vector3f(-kMaxDriveForce, 0.0f, 0.0f)},
      {Vector3f(big, -big, 0.0f), Vector3f(70.710678f, -70.710678f, 0.0f)},
  };
  for (const auto& [given, applied] : cut) {
    world.SetDrive(p, given);
    EXPECT_NEAR(world.body(p).drive.x(), applied.x(), 1e-4f) << given.x() << " " << given.y();
    EXPECT_NEAR(world.body(p).drive.y(), applied.y(), 1e-4f) << given.x() << " " << given.y();
    EXPECT_EQ(world.body(p).drive.z(), 0.0f);
  }
}

TEST_F(WorldTest, PlayerWithoutDriveSlowsDownAndStops) {
  const int p = world.AddBody(Side::kLeft, 9, -20.0f, 0.0f);
  world.SetDrive(p, Vector3f(100.0f, 0.0f, 0.0f));
  for (int i = 0; i < 5; ++i) world.Step(false);
  world.SetDrive(p, Vector3f(0.0f, 0.0f, 0.0f));
  const float stopAt = world.body(p).pos.x();
  for (int i = 0; i < 60; ++i) world.Step(false);
  EXPECT_LT(std::fabs(world.body(p).vel.x()), 1e-3f);
  EXPECT_NEAR(world.body(p).pos.x() - stopAt, 0.45f, 0.01f);  // coasts 0.3 * 0.6 / 0.4 m
}

TEST_F(WorldTest, PlayersStayInsideTheBorderStrip) {
  const int p = world.AddBody(Side::kLeft, 9, 50.0f, 30.0f);
  world.SetDrive(p, Vector3f(100.0f, 100.0f, 0.0f));
  for (int i = 0; i < 100; ++i) world.Step(false);
  EXPECT_FLOAT_EQ(world.body(p).pos.x(), kFieldLength / 2.0f + kBorderSize);
  EXPECT_FLOAT_EQ(world.body(p).pos.y(), kFieldWidth / 2.0f + kBorderSize);
}

TEST_F(WorldTest, KickSendsTheBallAwayFromTheKickerAtTheKickAngle) {
  world.PlaceBall(10.0f, 5.0f);
  const int p = world.AddBody(Side::kRight, 4, 10.0f, 4.6f);  // below the ball: it goes +y
  ASSERT_TRUE(world.InKickReach(p));
  world.Kick(p, 30.0f, 100.0f);
  const Vector3f v = world.ball().vel;
  EXPECT_NEAR(v.x(), 0.0f, 1e-5f);
  EXPECT_NEAR(v.y(), 15.0f * std::cos(30.0 * M_PI / 180.0), 1e-4f);
  EXPECT_NEAR(v.z(), 15.0f * std::sin(30.0 * M_PI / 180.0), 1e-4f);
  EXPECT_EQ(world.lastToucher(), p);
}

TEST_F(WorldTest, KickedBallFliesBouncesRollsAndStops) {
  const int p = world.AddBody(Side::kLeft, 9, -0.35f, 0.0f);
  world.Kick(p, 30.0f, 100.0f);
  float highest = 0.0f;
  for (int i = 0; i < 10; ++i) {
    world.Step(false);
    highest = std::max(highest, world.ball().pos.z());
  }
  EXPECT_GT(highest, 1.0f);
  const int cycles = StepUntilBallRests(400);
  EXPECT_LE(cycles, 400);
  EXPECT_FLOAT_EQ(world.ball().pos.z(), kBallRadius);
  // Roughly how far a full-power kick goes.
  EXPECT_GT(world.ball().pos.x(), 30.0f);
  EXPECT_LT(world.ball().pos.x(), 42.0f);
  EXPECT_NEAR(world.ball().pos.y(), 0.0f, 1e-4f);
}

TEST_F(WorldTest, PowerAndAngleAreCutToTheirRanges) {
  const int p = world.AddBody(Side::kLeft, 9, -0.35f, 0.0f);
  world.Kick(p, 80.0f, 500.0f);
  const Vector3f v = world.ball().vel;
  EXPECT_NEAR(v.Length(), kKickMaxPower * kKickSpeedPerPower, 1e-4f);
  EXPECT_NEAR(std::atan2(v.z(), v.x()) * 180.0 / M_PI, kKickMaxAngle, 1e-3);
  world.Kick(p, -10.0f, -5.0f);
  EXPECT_FLOAT_EQ(world.ball().vel.Length(), 0.0f);
}

TEST_F(WorldTest, KickReachEndsAtTheKickDistance) {
  const int p = world.AddBody(Side::kLeft, 9, 0.0f, 0.0f);
  const float height = kAgentRadius - kBallRadius;
  const float flatReach = std::sqrt(kKickDistance * kKickDistance - height * height);
  world.PlaceBall(flatReach - 0.01f, 0.0f);
  EXPECT_TRUE(world.InKickReach(p));
  world.PlaceBall(flatReach + 0.01f, 0.0f);
  EXPECT_FALSE(world.InKickReach(p));
}

TEST_F(WorldTest, PlayersMeetingHeadOnDoNotOverlapAndSlidePastEachOther) {
  const int a = world.AddBody(Side::kLeft, 9, -2.0f, 0.0f);
  const int b = world.AddBody(Side::kRight, 9, 2.0f, 0.0f);
  world.SetDrive(a, Vector3f(100.0f, 0.0f, 0.0f));
  world.SetDrive(b, Vector3f(-100.0f, 0.0f, 0.0f));
  for (int i = 0; i < 40; ++i) {
    world.Step(false);
    const Vector3f gap = world.body(b).pos - world.body(a).pos;
    ASSERT_GE(tesk::gSqrt(gap.x() * gap.x() + gap.y() * gap.y()), 2.0f * kAgentRadius - 1e-3f)
        << "cycle " << i;
  }
  EXPECT_GT(world.body(a).pos.x(), 2.0f);
  EXPECT_LT(world.body(b).pos.x(), -2.0f);
  // Each passed on its own right.
  EXPECT_LT(world.body(a).pos.y(), 0.0f);
  EXPECT_GT(world.body(b).pos.y(), 0.0f);
}

TEST_F(WorldTest, PlayerRunningIntoAFreeBallPushesItOn) {
  const int p = world.AddBody(Side::kRight, 5, -3.0f, 0.0f);
  world.SetDrive(p, Vector3f(100.0f, 0.0f, 0.0f));
  for (int i = 0; i < 20; ++i) world.Step(false);
  EXPECT_GT(world.ball().pos.x(), 1.0f);
  EXPECT_GE(world.BallDistance(p), kAgentRadius + kBallRadius - 1e-3f);
  EXPECT_EQ(world.lastToucher(), p);
}

TEST_F(WorldTest, FixedBallStopsPlayersAndStaysPut) {
  const int p = world.AddBody(Side::kRight, 5, -3.0f, 0.0f);
  world.SetDrive(p, Vector3f(100.0f, 0.0f, 0.0f));
  for (int i = 0; i < 20; ++i) world.Step(true);
  EXPECT_FLOAT_EQ(world.ball().pos.x(), 0.0f);
  EXPECT_FLOAT_EQ(world.ball().pos.y(), 0.0f);
  EXPECT_GE(world.BallDistance(p), kAgentRadius + kBallRadius - 1e-3f);
  EXPECT_EQ(world.lastToucher(), -1);
}

TEST_F(WorldTest, TeleportKeepsBodiesInTheAreaAndCountsTheJump) {
  const int p = world.AddBody(Side::kLeft, 2, 0.0f, 0.0f);
  world.Teleport(p, -500.0f, 3.0f);
  EXPECT_FLOAT_EQ(world.body(p).pos.x(), -(kFieldLength / 2.0f + kBorderSize));
  EXPECT_FLOAT_EQ(world.body(p).pos.y(), 3.0f);
  EXPECT_EQ(world.body(p).jumps, 1);
}

}  // namespace
}  // namespace matchsim
