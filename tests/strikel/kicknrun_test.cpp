// The decision behaviour: dispatch by side and play mode, set plays, and the
// field player in play, driven by percepts computed from world positions.
#include "kicknrun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kelvane/scriptserver.h"
#include "playparameters.h"
#include "support/scene.h"

namespace {

using strikel_test::BallSeen;
using strikel_test::Near;
using strikel_test::PlayerSeen;
using strikel_test::Scene;
using strikel_test::VisionOfFlags;
using tesk::Vector3f;
using Frames = std::vector<std::string>;

// A scene past creation and init, with helpers to play one sensation in
// which the agent stands at a chosen world position.
class KickNRunTest : public ::testing::Test {
 protected:
  KickNRunTest() { scene_.SkipStartUp(); }

  /// One sensation: GameState `state`, the flags seen from `me`, plus
  /// `objects`. Returns the frames sent, "D" included.
  Frames Turn(const std::string& state, const Vector3f& me = Vector3f(0, 0, 0),
              const std::string& objects = "", TeamIndex side = TI_LEFT) {
    return scene_.Handle("S(GameState " + state + ")" + VisionOfFlags(me, side, objects));
  }
  /// The same sensation twice, so that nothing seems to move (the speeds
  /// compare with the message before); the frames of the second. The drive
  /// of the first turn is forgotten, so that the second is not suppressed as
  /// a repeat.
  Frames Settled(const std::string& state, const Vector3f& me, const std::string& objects,
                 TeamIndex side = TI_LEFT) {
    Turn(state, me, objects, side);
    scene_.behavior().Drive(Vector3f(0, 0, 0.5f));
    strikel_test::ReadFrames(scene_.out().read);
    Log();
    return Turn(state, me, objects, side);
  }
  std::string Log() { return scene_.TakeLog(); }

  Scene scene_;
};

std::string State(const char* side, int unum, const char* mode) {
  return std::string("(team ") + side + ") (unum " + std::to_string(unum) + ") (playmode " + mode + ")";
}

// Reads "A(drive x y  z)"; false for any other frame.
bool ParseDrive(const std::string& frame, Vector3f* force) {
  float x, y, z;
  if (std::sscanf(frame.c_str(), "A(drive %f %f  %f)", &x, &y, &z) != 3) return false;
  *force = Vector3f(x, y, z);
  return true;
}

// --- Dispatch and set plays ------------------------------------------------

TEST_F(KickNRunTest, UnknownSideFailsEveryTurnWithoutAction) {
  EXPECT_EQ(Turn("(unum 7) (playmode PlayOn)"), Frames{"D"});
  EXPECT_NE(Log().find("Init failed:7\n"), std::string::npos);
  EXPECT_EQ(Turn("(team sideways)"), Frames{"D"});
  EXPECT_NE(Log().find("Init failed:7\n"), std::string::npos);
}

TEST_F(KickNRunTest, BeforeKickOffBeamsToTheLineUpEveryTurn) {
  EXPECT_EQ(Turn(State("left", 6, "BeforeKickOff")), (Frames{"A(beam  -8 0  0)\n", "D"}));
  EXPECT_EQ(Turn(State("left", 6, "BeforeKickOff")), (Frames{"A(beam  -8 0  0)\n", "D"}));
  scene_.behavior().Drive(Vector3f(100, 0, 0));
  strikel_test::ReadFrames(scene_.out().read);
  EXPECT_EQ(Turn(State("left", 6, "BeforeKickOff")), (Frames{"A(beam  -8 0  0)\n", "A(drive 0 0  0)", "D"}));
  EXPECT_EQ(Turn(State("left", 6, "BeforeKickOff")), (Frames{"A(beam  -8 0  0)\n", "D"}));
}

TEST_F(KickNRunTest, BothSidesBeamToTheSameTeamFramePosition) {
  EXPECT_EQ(Turn(State("right", 10, "BeforeKickOff")), (Frames{"A(beam  -1 22  0)\n", "D"}));
}

TEST_F(KickNRunTest, UniformNumberOutsideTheTeamBeamsToTheSpareSpot) {
  for (int unum : {0, 12, 1000}) {
    EXPECT_EQ(Turn(State("left", unum, "BeforeKickOff")), (Frames{"A(beam  -5 -30  0)\n", "D"})) << unum;
  }
}

TEST_F(KickNRunTest, TheirKickOffAndKickInStopThePlayer) {
  struct Case {
    const char* side;
    const char* mode;
  };
  const Case cases[] = {{"right", "KickOff_Left"},
                        {"left", "KickOff_Right"},
                        {"left", "KickIn_Right"},
                        {"right", "KickIn_Left"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.side) + " " + c.mode);
    EXPECT_EQ(Turn(State(c.side, 4, c.mode)), Frames{"D"});  // already standing
    scene_.behavior().Drive(Vector3f(0, 50, 0));
    strikel_test::ReadFrames(scene_.out().read);
    EXPECT_EQ(Turn(State(c.side, 4, c.mode)), (Frames{"A(drive 0 0  0)", "D"}));
  }
}

TEST_F(KickNRunTest, OnlyNumberNinePlaysTheOwnKickOff) {
  const Vector3f me(-2, 0, 0);
  const std::string ball = BallSeen(me, Vector3f(0, 0, 0), TI_LEFT);
  EXPECT_EQ(Turn(State("right", 8, "KickOff_Right"), me, ball, TI_RIGHT), Frames{"D"});
  const Frames nine = Turn(State("right", 9, "KickOff_Right"), me, ball, TI_RIGHT);
  ASSERT_EQ(nine.size(), 2u);
  EXPECT_EQ(nine[0].substr(0, 2), "A(");
}

TEST_F(KickNRunTest, GoalModesArePlayedAsPlayOnAfterALine) {
  Turn(State("left", 1, "Goal_Left"), Vector3f(-20, 0, 0),
       BallSeen(Vector3f(-20, 0, 0), Vector3f(-10, 0, 0), TI_LEFT));
  const std::string log = Log();
  EXPECT_NE(log.find("Unknown PM: 13\n"), std::string::npos);
  EXPECT_NE(log.find("Ball:\t"), std::string::npos);
}

// --- The field player in play ----------------------------------------------

// Kick angle by the agent's own x, the agent standing just behind the ball
// on the line to the opponent goal.
TEST_F(KickNRunTest, AtTheBallItKicksWithTheAngleOfItsPlace) {
  struct Case {
    float x;
    const char* kick;
  };
  const Case cases[] = {{-20, "A(kick 30 100)"},   {-0.1f, "A(kick 30 100)"}, {0, "A(kick 20 100)"},
                        {24.9f, "A(kick 20 100)"}, {25, "A(kick 10 100)"},    {40, "A(kick 10 100)"}};
  for (const Case& c : cases) {
    for (TeamIndex side : {TI_LEFT, TI_RIGHT}) {
      // World positions mirror with the side, so the team-frame scene is the same.
      const float s = side == TI_RIGHT ? -1.0f : 1.0f;
      const Vector3f me = Vector3f(c.x, 0, 0) * s;
      const Vector3f ball = Vector3f(c.x + 0.2f, 0, 0) * s;
      EXPECT_EQ(
          Settled(State(side == TI_LEFT ? "left" : "right", 5, "PlayOn"), me, BallSeen(me, ball, side), side),
          (Frames{c.kick, "D"}))
          << "x " << c.x << (side == TI_LEFT ? " left" : " right");
    }
  }
}

TEST_F(KickNRunTest, KickTestUsesTheKickPointNotTheBall) {
  // The ball is right beside the agent, but on the far side from the goal:
  // the kick point lies 0.371 m behind the ball, out of reach.
  const Vector3f me(-10, 0, 0);
  const Frames frames =
      Settled(State("left", 1, "PlayOn"), me, BallSeen(me, Vector3f(-10.3f, 0, 0), TI_LEFT));
  ASSERT_EQ(frames.size(), 2u);
  Vector3f force;
  ASSERT_TRUE(ParseDrive(frames[0], &force)) << frames[0];
}

TEST_F(KickNRunTest, FastestPlayerRunsToTheKickPointAtFullForce) {
  for (TeamIndex side : {TI_LEFT, TI_RIGHT}) {
    const float s = side == TI_RIGHT ? -1.0f : 1.0f;
    const Vector3f me = Vector3f(-20, 5, 0) * s;
    const Vector3f ball = Vector3f(-10, 5, 0) * s;
    const Frames frames =
        Settled(State(side == TI_LEFT ? "left" : "right", 1, "PlayOn"), me, BallSeen(me, ball, side), side);
    ASSERT_EQ(frames.size(), 2u);
    Vector3f force;
    ASSERT_TRUE(ParseDrive(frames[0], &force)) << frames[0];
    EXPECT_NEAR(force.Length(), 100, 1e-3);
    // Towards the ball, slightly to the side of the aim point.
    EXPECT_GT(force.x(), 99);
  }
}

TEST_F(KickNRunTest, FastPlayerCloseToTheKickPointBrakes) {
  // Moving at 0.3 m per message, 0.45 m short of the kick point.
  const std::string state = State("left", 1, "PlayOn");
  const Vector3f ballAt(10.821f, 0, 0);  // kick point about 10.45
  Turn(state, Vector3f(9.7f, 0, 0), BallSeen(Vector3f(9.7f, 0, 0), ballAt, TI_LEFT));
  std::srand(1);
  const Frames frames = Turn(state, Vector3f(10, 0, 0), BallSeen(Vector3f(10, 0, 0), ballAt, TI_LEFT));
  ASSERT_EQ(frames.size(), 2u);
  Vector3f force;
  ASSERT_TRUE(ParseDrive(frames[0], &force)) << frames[0];
  EXPECT_TRUE(Near(force, Vector3f(-80, 0, 0), 0.01f)) << frames[0];
}

TEST_F(KickNRunTest, SlowPlayerCloseToTheKickPointApproachesGently) {
  const Vector3f me(10, 0, 0);
  const Frames frames =
      Settled(State("left", 1, "PlayOn"), me, BallSeen(me, Vector3f(10.821f, 0, 0), TI_LEFT));
  ASSERT_EQ(frames.size(), 2u);
  Vector3f force;
  ASSERT_TRUE(ParseDrive(frames[0], &force)) << frames[0];
  EXPECT_NEAR(force.Length(), 20, 1e-3);
  EXPECT_GT(force.x(), 19.9);
}

TEST_F(KickNRunTest, PlayerWhoIsNotFastestFallsBackOrStays) {
  // Number 9 far from its strategic position (about (15, 5) for a ball at the
  // centre) while number 1 stands at the ball.
  const Vector3f ball(0, 0, 0);
  const std::string mate1 = PlayerSeen(Vector3f(-30, -20, 0), Vector3f(0.5f, 0, 0), TI_LEFT, "Vantrel", 1);
  const Vector3f far(-30, -20, 0);
  Frames frames = Settled(State("left", 9, "PlayOn"), far, BallSeen(far, ball, TI_LEFT) + mate1);
  ASSERT_EQ(frames.size(), 2u);
  Vector3f force;
  ASSERT_TRUE(ParseDrive(frames[0], &force)) << frames[0];
  EXPECT_NEAR(force.Length(), 30, 1e-3);
  const Vector3f towards = (Vector3f(15, 5, 0) - far).Normalized() * 30;
  EXPECT_TRUE(Near(force, towards, 0.05f));

  // Close to it: nothing at all.
  const Vector3f near(14, 5, 0);
  const std::string mate1b = PlayerSeen(near, Vector3f(0.5f, 0, 0), TI_LEFT, "Vantrel", 1);
  EXPECT_EQ(Settled(State("left", 9, "PlayOn"), near, BallSeen(near, ball, TI_LEFT) + mate1b), Frames{"D"});
}

TEST_F(KickNRunTest, FallBackOnlyBeyondASlackThatGrowsWithTheDistanceToTheBall) {
  // Number 3's strategic position for a ball at the centre is (-21, 0); the
  // slack at x is |x| / 10 + 1.5, so the two meet at x = -17.73.
  struct Case {
    float x;
    bool drives;
  };
  const Case cases[] = {{-20, false}, {-18, false}, {-17.5f, true}, {-10, true}};
  for (const Case& c : cases) {
    const Vector3f me(c.x, 0, 0);
    const std::string others = BallSeen(me, Vector3f(0, 0, 0), TI_LEFT) +
                               PlayerSeen(me, Vector3f(0.2f, 0, 0), TI_LEFT, "Vantrel", 1) +
                               PlayerSeen(me, Vector3f(0.2f, 1, 0), TI_LEFT, "Vantrel", 2);
    const Frames frames = Settled(State("left", 3, "PlayOn"), me, others);
    EXPECT_EQ(frames.size(), c.drives ? 2u : 1u) << "x " << c.x;
    Vector3f force;
    if (c.drives && frames.size() == 2 && ParseDrive(frames[0], &force)) {
      EXPECT_TRUE(Near(force, Vector3f(-30, 0, 0), 0.01f)) << frames[0];
    }
  }
}

TEST_F(KickNRunTest, OwnKickInPlaysTowardsTheCentre) {
  // Between the centre and the goal: behind the ball as seen from the
  // centre is in front of it as seen from the goal.
  const Vector3f ball(10, 0, 0);
  const Vector3f me(10.2f, 0, 0);
  EXPECT_EQ(Settled(State("left", 1, "KickIn_Left"), me, BallSeen(me, ball, TI_LEFT)),
            (Frames{"A(kick 20 100)", "D"}));
  const Frames inPlay = Settled(State("left", 1, "PlayOn"), me, BallSeen(me, ball, TI_LEFT));
  ASSERT_EQ(inPlay.size(), 2u);
  Vector3f force;
  EXPECT_TRUE(ParseDrive(inPlay[0], &force)) << inPlay[0];
}

TEST_F(KickNRunTest, KickInDoesNotExtrapolateTheBall) {
  const Vector3f me(-20, 10, 0);
  Turn(State("left", 1, "KickIn_Left"), me, BallSeen(me, Vector3f(-10, 30, 0), TI_LEFT));
  Log();
  Turn(State("left", 1, "KickIn_Left"), me, BallSeen(me, Vector3f(-9, 31, 0), TI_LEFT));
  const std::string log = Log();
  const size_t ball = log.find("Ball:\t");
  const size_t ball2 = log.find("Ball2:\t");
  ASSERT_NE(ball2, std::string::npos);
  EXPECT_EQ(log.substr(ball + 6, log.find('\n', ball) - ball - 6),
            log.substr(ball2 + 7, log.find('\n', ball2) - ball2 - 7));
}

TEST_F(KickNRunTest, PassesToTheFirstTeamMateWellAheadWhenFarFromTheGoal) {
  // Far from the goal: mates 2 and 6 qualify (more than 5 m ahead, between
  // 10 and 20 m away), 3 is ahead but too close. Number 2 is taken, and the
  // agent runs to the point behind the ball as seen from 5 m in front of him.
  const Vector3f me(-25, 0, 0);
  const Vector3f ball(-20, 0, 0);
  const Vector3f mate2(-12, 10, 0);
  const std::string objects = BallSeen(me, ball, TI_LEFT) + PlayerSeen(me, mate2, TI_LEFT, "Vantrel", 2) +
                              PlayerSeen(me, Vector3f(-18, 6, 0), TI_LEFT, "Vantrel", 3) +
                              PlayerSeen(me, Vector3f(-10, -8, 0), TI_LEFT, "Vantrel", 6);
  const Frames frames = Settled(State("left", 1, "PlayOn"), me, objects);
  ASSERT_EQ(frames.size(), 2u);
  Vector3f force;
  ASSERT_TRUE(ParseDrive(frames[0], &force)) << frames[0];
  const Vector3f passPoint = mate2 + Vector3f(5, 0, 0);
  const Vector3f kickPoint = ball - (passPoint - ball).Normalized() * 0.371f;
  EXPECT_TRUE(Near(force, (kickPoint - me).Normalized() * 100, 0.05f)) << frames[0];
}

TEST_F(KickNRunTest, NoPassSearchWithinFifteenMetresOfTheAim) {
  // The ball 14.5 m before the goal line: a well placed mate is ignored and
  // the agent runs to the point behind the ball as seen from the goal.
  const Vector3f me(33, 0, 0);
  const Vector3f ball(38, 0, 0);
  const std::string objects =
      BallSeen(me, ball, TI_LEFT) + PlayerSeen(me, Vector3f(40, 10, 0), TI_LEFT, "Vantrel", 2);
  const Frames frames = Settled(State("left", 1, "PlayOn"), me, objects);
  ASSERT_EQ(frames.size(), 2u);
  Vector3f force;
  ASSERT_TRUE(ParseDrive(frames[0], &force)) << frames[0];
  EXPECT_GT(force.x(), 99.5f);
  EXPECT_LT(std::fabs(force.y()), 2.5f);  // a pass to number 2 would give about -6
}

TEST_F(KickNRunTest, BallLyingOnTheAimIsKickedFromWhereItLies) {
  // Kick-in with agent and ball exactly at the centre, which is the aim: the
  // line to the aim has no direction, and the ball itself is the kick point.
  const std::string message =
      "S(GameState (team left) (unum 1) (playmode KickIn_Left))(Vision (Ball (pol 0 0 0)))";
  scene_.Handle(message);
  EXPECT_EQ(scene_.Handle(message), (Frames{"A(kick 20 100)", "D"}));
}

// --- The play's numbers, set by the init script ----------------------------

class PlayTest : public KickNRunTest {
 protected:
  const PlayParameters& play() { return scene_.behavior().GetPlay(); }
  // Runs `code` as the init script would, on this scene's nodes.
  void Script(const std::string& code) {
    ASSERT_TRUE(scene_.core()->GetScriptServer()->Eval(code, "play.rb")) << Log();
  }
  void SetPlay(const std::string& name, const std::string& value) {
    Script("node('/sys/Behavior').set_play '" + name + "', " + value);
  }
};

TEST_F(PlayTest, DefaultsAreTheBuiltInPlay) {
  struct Row {
    KickNRun::Play index;
    const char* name;
    double value;
  };
  const Row rows[] = {
      {KickNRun::KP_AimY1, "aim_y_1", 3},
      {KickNRun::KP_AimY2, "aim_y_2", -3},
      {KickNRun::KP_AimY3, "aim_y_3", -3},
      {KickNRun::KP_ShootDistance, "shoot_distance", 15},
      {KickNRun::KP_PassAhead, "pass_ahead", 5},
      {KickNRun::KP_PassMin, "pass_min", 10},
      {KickNRun::KP_PassMax, "pass_max", 20},
      {KickNRun::KP_PassLead, "pass_lead", 5},
      {KickNRun::KP_KickZoneMid, "kick_zone_mid", 0},
      {KickNRun::KP_KickZoneFront, "kick_zone_front", 25},
      {KickNRun::KP_KickAngleBack, "kick_angle_back", 30},
      {KickNRun::KP_KickAngleMid, "kick_angle_mid", 20},
      {KickNRun::KP_KickAngleFront, "kick_angle_front", 10},
      {KickNRun::KP_KickPowerBack, "kick_power_back", 100},
      {KickNRun::KP_KickPowerMid, "kick_power_mid", 100},
      {KickNRun::KP_KickPowerFront, "kick_power_front", 100},
      {KickNRun::KP_ApproachDistance, "approach_distance", 0.5},
      {KickNRun::KP_BrakeDistance, "brake_distance", 0.35},
      {KickNRun::KP_BrakeSpeed, "brake_speed", 0.2},
      {KickNRun::KP_DriveApproach, "drive_approach", 100},
      {KickNRun::KP_DriveBrake, "drive_brake", 80},
      {KickNRun::KP_DriveSlow, "drive_slow", 20},
      {KickNRun::KP_DriveBack, "drive_back", 30},
      {KickNRun::KP_StraySlope, "stray_slope", 0.1},
      {KickNRun::KP_StrayBase, "stray_base", 1.5},
      {KickNRun::KP_KickOffTaker, "kickoff_taker", 9},
      {KickNRun::KP_KickInAimX, "kickin_aim_x", 0},
      {KickNRun::KP_KickInAimY, "kickin_aim_y", 0},
  };
  ASSERT_EQ(play().size(), static_cast<size_t>(KickNRun::KP_Count));
  ASSERT_EQ(sizeof rows / sizeof rows[0], play().size());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const PlayParameter& row = play().row(r.index);
    EXPECT_STREQ(row.name, r.name);
    EXPECT_EQ(play().Find(r.name), &row);
    // The very literal, double where the play compared in double.
    EXPECT_EQ(play().Double(r.index), r.value);
    EXPECT_TRUE(row.min <= row.value && row.value <= row.max);
    EXPECT_NE(row.meaning[0], '\0');
  }
  // The one default that is no float, and the slack's divisor of 10.
  EXPECT_NE(play().Double(KickNRun::KP_BrakeSpeed), static_cast<double>(0.2f));
  EXPECT_EQ(static_cast<float>(1.0 / play().Double(KickNRun::KP_StraySlope)), 10.0f);
}

TEST_F(PlayTest, BadCallsAreReportedWithTheNameAndChangeNothing) {
  Script(
      "b = node '/sys/Behavior'\n"
      "b.set_play 'kick_angle_bak', 25\n"
      "b.set_play 'kick_angle_back', '25'\n"
      "b.set_play 'kick_angle_back', nil\n"
      "b.set_play 'kick_angle_back', 95\n"
      "b.set_play 'kick_angle_back', -0.5\n"
      "b.set_play 'brake_speed', 1e400\n"
      "b.set_play 'kickoff_taker', 9.5\n"
      "b.set_play 'kickoff_taker', 12\n"
      "b.set_play 'kick_angle_back'\n"
      "call '/sys/WorldModel', 'set_play', 'kick_angle_back', 25\n"
      "b.set_play 'kick_angle_mid', 25\n");
  const std::string at = "ERROR: (ScriptServer) play.rb:";
  const std::string on = ": set_play on '/sys/Behavior': ";
  EXPECT_EQ(Log(), at + "2" + on + "no play number is named 'kick_angle_bak'\n" +            //
                       at + "3" + on + "kick_angle_back must be a number, not a string\n" +  //
                       at + "4" + on + "kick_angle_back must be a number, not nil\n" +       //
                       at + "5" + on + "kick_angle_back 95 is not within 0 to 90\n" +        //
                       at + "6" + on + "kick_angle_back -0.5 is not within 0 to 90\n" +      //
                       at + "7" + on + "brake_speed inf is not within 0 to 10\n" +           //
                       at + "8" + on + "kickoff_taker 9.5 is not a whole number\n" +         //
                       at + "9" + on + "kickoff_taker 12 is not within 1 to 11\n" +          //
                       at + "10" + on + "wrong number of arguments (given 1, expected 2)\n" + at +
                       "11: set_play on '/sys/WorldModel': WorldModel has no function 'set_play'\n");
  for (size_t i = 0; i < play().size(); ++i) {
    if (i == KickNRun::KP_KickAngleMid) continue;
    EXPECT_EQ(play().Double(i), play().row(i).value) << play().row(i).name;
  }
  // The script went on to its last line.
  EXPECT_EQ(play().Float(KickNRun::KP_KickAngleMid), 25.0f);
}

TEST_F(PlayTest, ScriptNumbersBecomeTheLiteralsThePlayWouldHold) {
  Script(
      "b = node '/sys/Behavior'\n"
      "b.set_play 'aim_y_1', 0.1\n"               // a float: Ruby's reading is an ulp off
      "b.set_play 'aim_y_2', 8.38166093826294\n"  // near a midpoint between two floats
      "b.set_play 'brake_speed', 0.3\n"           // compared in double
      "b.set_play 'kickoff_taker', 7.0\n"         // a whole number written as a float
      "b.set_play 'kick_angle_front', 90\n"       // the bounds themselves
      "b.set_play 'kick_power_front', 0\n");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(play().Float(KickNRun::KP_AimY1), 0.1f);
  EXPECT_EQ(play().Float(KickNRun::KP_AimY2), 8.38166093826294f);
  EXPECT_EQ(play().Double(KickNRun::KP_BrakeSpeed), 0.3);
  EXPECT_EQ(play().Integer(KickNRun::KP_KickOffTaker), 7);
  EXPECT_EQ(play().Float(KickNRun::KP_KickAngleFront), 90.0f);
  EXPECT_EQ(play().Float(KickNRun::KP_KickPowerFront), 0.0f);
}

TEST_F(PlayTest, SetNumbersReachTheKick) {
  struct Case {
    const char* name;
    const char* value;
    float x;  // the agent's, just behind the ball on the line to the goal
    const char* kick;
  };
  const Case cases[] = {
      {"kick_angle_back", "25", -20, "A(kick 25 100)"},   {"kick_power_back", "60", -20, "A(kick 30 60)"},
      {"kick_angle_mid", "15.5", 10, "A(kick 15.5 100)"}, {"kick_angle_front", "40", 30, "A(kick 40 100)"},
      {"kick_zone_mid", "-30", -20, "A(kick 20 100)"},    {"kick_zone_front", "5", 10, "A(kick 10 100)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    PlayTest::SetPlay(c.name, c.value);
    const Vector3f me(c.x, 0, 0);
    EXPECT_EQ(Settled(State("left", 5, "PlayOn"), me, BallSeen(me, Vector3f(c.x + 0.2f, 0, 0), TI_LEFT)),
              (Frames{c.kick, "D"}));
    std::ostringstream value;
    value << play().Find(c.name)->value;
    PlayTest::SetPlay(c.name, value.str());
  }
}

TEST_F(PlayTest, SetNumbersReachTheSetPlaysAndTheDrives) {
  // Number 8 takes the own kick-off, and number 9 no longer does.
  SetPlay("kickoff_taker", "8");
  const Vector3f me(-2, 0, 0);
  const std::string ball = BallSeen(me, Vector3f(0, 0, 0), TI_LEFT);
  EXPECT_EQ(Turn(State("left", 9, "KickOff_Left"), me, ball), Frames{"D"});
  EXPECT_EQ(Turn(State("left", 8, "KickOff_Left"), me, ball).size(), 2u);

  // An own kick-in played towards the opponent goal: from beside the ball on
  // its goal side the agent must first run round it.
  SetPlay("kickin_aim_x", "52.5");
  const Vector3f at(10.2f, 0, 0);
  Vector3f force;
  const Frames kickIn =
      Settled(State("left", 1, "KickIn_Left"), at, BallSeen(at, Vector3f(10, 0, 0), TI_LEFT));
  ASSERT_EQ(kickIn.size(), 2u);
  EXPECT_TRUE(ParseDrive(kickIn[0], &force)) << kickIn[0];

  // The run at the ball, with another force.
  SetPlay("drive_approach", "70");
  const Vector3f runner(-20, 5, 0);
  const Frames run =
      Settled(State("left", 1, "PlayOn"), runner, BallSeen(runner, Vector3f(-10, 5, 0), TI_LEFT));
  ASSERT_EQ(run.size(), 2u);
  ASSERT_TRUE(ParseDrive(run[0], &force)) << run[0];
  EXPECT_NEAR(force.Length(), 70, 1e-3);
}

// Users read the table in docs/play.md: every row there as it is here.
TEST_F(PlayTest, TheUsersTableShowsEveryNumber) {
  std::ifstream file(STRIKEL_SOURCE_DIR "/docs/play.md");
  ASSERT_TRUE(file) << "docs/play.md";
  std::stringstream doc;
  doc << file.rdbuf();
  for (size_t i = 0; i < play().size(); ++i) {
    const PlayParameter& row = play().row(i);
    std::ostringstream line;
    line << "| `" << row.name << "` | " << row.value << " | " << row.min << " to " << row.max << " | "
         << row.unit << " |";
    EXPECT_NE(doc.str().find(line.str()), std::string::npos) << line.str();
  }
}

}  // namespace
