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

  // Sends the ball from (x, y) along +x at `speed` m/s, raised by `angle`
  // degrees, kicked by a body that then leaves the field.
  void Shoot(float x, float y, float speed, float angle) {
    world.PlaceBall(x, y);
    const int kicker = world.AddBody(Side::kLeft, 11, x - 0.35f, y);
    world.Kick(kicker, angle, speed / kKickSpeedPerPower);
    world.Teleport(kicker, -50.0f, -30.0f);
  }

  World world;
};

// The distance from c to the segment from p to q.
float SegmentDistance(const Vector3f& p, const Vector3f& q, const Vector3f& c) {
  const Vector3f d = q - p;
  const float dd = d.SquareLength();
  float t =
      dd > 0.0f ? ((c.x() - p.x()) * d.x() + (c.y() - p.y()) * d.y() + (c.z() - p.z()) * d.z()) / dd : 0.0f;
  t = std::min(std::max(t, 0.0f), 1.0f);
  return (p + d * t - c).Length();
}

constexpr float kReach = kAgentRadius + kBallRadius;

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

TEST_F(WorldTest, FixedBallIsAPostThatStopsHeadOnRunsAndTurnsGlancingOnesAside) {
  // Offsets across the ball's width, from dead centre to a graze; the body
  // never gets into the ball, the ball never moves, and the body keeps only
  // the part of its run that goes round the ball.
  const float touching =
      std::sqrt(kReach * kReach - (kAgentRadius - kBallRadius) * (kAgentRadius - kBallRadius));
  for (float offset : {0.0f, 0.01f, 0.1f, 0.2f, 0.3f, 0.31f}) {
    world = World();
    const int p = world.AddBody(Side::kRight, 5, -3.0f, offset);
    world.SetDrive(p, Vector3f(100.0f, 0.0f, 0.0f));
    for (int i = 0; i < 30; ++i) {
      const Vector3f before = world.body(p).pos;
      world.Step(true);
      ASSERT_GE(world.BallDistance(p), kReach - 1e-4f) << offset << " cycle " << i;
      // Regression: a fast enough grazing run went through the edge of the ball.
      ASSERT_GE(SegmentDistance(before, world.body(p).pos, world.ball().pos), kReach - 1e-3f) << offset;
    }
    EXPECT_EQ(world.ball().pos, Vector3f(0.0f, 0.0f, kBallRadius));
    EXPECT_EQ(world.lastToucher(), -1);
    if (offset == 0.0f) {
      EXPECT_NEAR(world.body(p).pos.x(), -touching, 1e-4f);  // stopped against it
      EXPECT_NEAR(world.body(p).vel.x(), 0.0f, 1e-4f);
    } else {
      EXPECT_GT(world.body(p).pos.x(), 1.0f) << offset;  // went round it and on
    }
  }
}

TEST_F(WorldTest, FastBallsBounceOffBodiesInsteadOfPassingThrough) {
  // A body stands at x = 3; balls come at it flat along +x, head-on, off
  // centre and grazing, starting at different points so that the body falls
  // at every point of a step's way. Regression: checked once per step, a ball
  // at 9 m/s went from x 2.389 to 3.313 through the body, untouched.
  const float touching =
      std::sqrt(kReach * kReach - (kAgentRadius - kBallRadius) * (kAgentRadius - kBallRadius));
  for (float speed : {3.0f, 9.0f, 15.0f}) {
    for (float offset : {0.0f, 0.15f, 0.3f, 0.32f}) {
      for (float start = 0.0f; start < 1.5f; start += 0.1f) {
        world = World();
        const int target = world.AddBody(Side::kRight, 4, 3.0f, 0.0f);
        Shoot(start, offset, speed, 0.0f);
        for (int i = 0; i < 20; ++i) {
          const Vector3f before = world.ball().pos;
          const int toucher = world.lastToucher();
          world.Step(false);
          const bool met = toucher != target && world.lastToucher() == target;
          ASSERT_GE(world.BallDistance(target), kReach - 1e-4f) << speed << " " << offset << " " << start;
          if (!met) {
            ASSERT_GE(SegmentDistance(before, world.ball().pos, world.body(target).pos), kReach - 1e-3f)
                << speed << " " << offset << " " << start << " cycle " << i;
          }
        }
        const bool hits = offset < touching;
        EXPECT_EQ(world.lastToucher() == target, hits) << speed << " " << offset << " " << start;
        if (offset == 0.0f) {
          EXPECT_LT(world.ball().pos.x(), 3.0f) << speed << " " << start;  // back
        }
      }
    }
  }
}

TEST_F(WorldTest, LobsFallingOnABodyBounceOffItsTop) {
  // Full-power lobs that come down at and around a standing body from all
  // directions of their last steps: none passes through it.
  int hits = 0;
  for (float angle : {30.0f, 45.0f, 50.0f}) {
    for (float start = -30.0f; start < -15.0f; start += 0.05f) {
      world = World();
      const int target = world.AddBody(Side::kRight, 4, 3.0f, 0.0f);
      Shoot(start, 0.0f, 15.0f, angle);
      for (int i = 0; i < 60; ++i) {
        const Vector3f before = world.ball().pos;
        const bool touchedBefore = world.lastToucher() == target;
        world.Step(false);
        ASSERT_GE(world.BallDistance(target), kReach - 1e-4f) << angle << " " << start;
        if (!touchedBefore && world.lastToucher() != target) {
          ASSERT_GE(SegmentDistance(before, world.ball().pos, world.body(target).pos), kReach - 1e-3f)
              << angle << " " << start << " cycle " << i;
        }
      }
      hits += world.lastToucher() == target ? 1 : 0;
    }
  }
  EXPECT_GT(hits, 10);
}

TEST_F(WorldTest, BallRollingIntoAStandingBodyComesBackByTheStatedLaw) {
  // Spheres meet along the line between their centres, which for a ball on
  // the ground points 19 degrees into the ground; along it the closing speed
  // is reversed with restitution 0.3 and shared by mass. Head-on at 14 m/s:
  // back at 2.14 m/s across the ground, and down into it at 5.63 m/s.
  const int target = world.AddBody(Side::kRight, 4, 3.0f, 0.0f);
  Shoot(0.0f, 0.0f, 14.0f, 0.0f);
  Vector3f vel = world.ball().vel;
  for (int i = 0; i < 10 && world.lastToucher() != target; ++i) {
    vel = world.ball().vel * (1.0f - kBallRollDrag * kCycleSeconds);
    world.Step(false);
  }
  ASSERT_EQ(world.lastToucher(), target);
  const float dz = kBallRadius - kAgentRadius;
  const Vector3f n(-std::sqrt(kReach * kReach - dz * dz) / kReach, 0.0f, dz / kReach);
  const float share = (1.0f + kBallPlayerRestitution) / (1.0f + kBallMass / kAgentMass);
  const float closing = vel.x() * n.x();
  EXPECT_NEAR(world.ball().vel.x(), vel.x() - share * closing * n.x(), 1e-3f);
  EXPECT_NEAR(world.ball().vel.z(), -share * closing * n.z(), 1e-3f);
  EXPECT_NEAR(world.ball().vel.x() / vel.x(), -0.153f, 2e-3f);
  EXPECT_FLOAT_EQ(world.ball().pos.z(), kBallRadius);
  // The next step drops the downward part: the ball rolls back.
  world.Step(false);
  EXPECT_EQ(world.ball().vel.z(), 0.0f);
  EXPECT_LT(world.ball().vel.x(), 0.0f);
}

TEST_F(WorldTest, BallBouncesOffTheFirstBodyOnItsWayAndGoesOnAgainstTheOthers) {
  // Two bodies in a row: the ball meets the near one and comes back; the far
  // one, which it would have reached within the same step, is never touched.
  const int near = world.AddBody(Side::kRight, 4, 2.0f, 0.0f);
  const int far = world.AddBody(Side::kRight, 5, 2.5f, 0.0f);
  Shoot(0.5f, 0.0f, 15.0f, 0.0f);
  for (int i = 0; i < 10; ++i) world.Step(false);
  EXPECT_EQ(world.lastToucher(), near);
  EXPECT_LT(world.ball().pos.x(), 2.0f);
  EXPECT_GE(world.BallDistance(near), kReach - 1e-4f);
  EXPECT_GE(world.BallDistance(far), kReach - 1e-4f);
}

TEST_F(WorldTest, PlayersRunningAtEachOtherNeverPassThroughEachOther) {
  // Regression: at full speed two players close 0.6 m a step, more than a
  // body's width; those that started a step 0.44 to 0.6 m apart swapped
  // places. Gaps that bring them to every point of that range:
  for (float gap = 1.40f; gap < 2.1f; gap += 0.02f) {
    world = World();
    const int a = world.AddBody(Side::kLeft, 9, -gap / 2.0f, 0.0f);
    const int b = world.AddBody(Side::kRight, 9, gap / 2.0f, 0.0f);
    world.SetDrive(a, Vector3f(100.0f, 0.0f, 0.0f));
    world.SetDrive(b, Vector3f(-100.0f, 0.0f, 0.0f));
    bool besideEachOther = false;
    for (int i = 0; i < 40; ++i) {
      world.Step(false);
      const Vector3f d = world.body(b).pos - world.body(a).pos;
      ASSERT_GE(std::hypot(d.x(), d.y()), 2.0f * kAgentRadius - 1e-3f) << gap << " cycle " << i;
      besideEachOther = besideEachOther || std::fabs(d.y()) >= 2.0f * kAgentRadius - 1e-3f;
      // Only once side by side may they get past each other.
      if (!besideEachOther) {
        ASSERT_GT(d.x(), 0.0f) << gap << " cycle " << i;
      }
    }
    EXPECT_GT(world.body(a).pos.x(), world.body(b).pos.x()) << gap;  // and they did, each on its right
  }
}

TEST_F(WorldTest, KickReplacesTheBallsVelocityAndPowerZeroStopsIt) {
  const int p = world.AddBody(Side::kLeft, 9, -0.35f, 0.0f);
  world.Kick(p, 0.0f, 60.0f);
  world.Step(false);
  ASSERT_GT(world.ball().vel.x(), 8.0f);
  const int q = world.AddBody(Side::kRight, 9, world.ball().pos.x() + 0.35f, 0.0f);
  world.Kick(q, 30.0f, 0.0f);  // a trap
  EXPECT_EQ(world.ball().vel.Length(), 0.0f);
  EXPECT_EQ(world.lastToucher(), q);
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
