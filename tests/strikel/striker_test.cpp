// The Striker play: matchsim's ball law as it predicts with it, the reach
// of players along a ball's way, the outcomes of kicks in hand-worked
// scenes, and the behaviour in a scene (kicks, set plays, its numbers).
#include "striker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "kelvane/scriptserver.h"
#include "pitch.h"
#include "playparameters.h"
#include "support/scene.h"

namespace {

using strikel_test::BallSeen;
using strikel_test::PlayerSeen;
using strikel_test::Scene;
using strikel_test::VisionOfFlags;
using tesk::Vector3f;
using Frames = std::vector<std::string>;

constexpr float R = pitch::kBallRadius;

// --- The ball law ----------------------------------------------------------

TEST(PitchTest, OneStepOfTheBallRollsFliesAndBounces) {
  struct Case {
    const char* what;
    Vector3f pos, vel;
    Vector3f wantPos, wantVel;
  } cases[] = {
      // 6 % of the speed lost rolling, then the step.
      {"rolling", Vector3f(0, 0, R), Vector3f(10, 0, 0), Vector3f(0.94f, 0, R), Vector3f(9.4f, 0, 0)},
      // Below 0.05 m/s it stops where it is.
      {"stopping", Vector3f(1, 2, R), Vector3f(0.05f, 0, 0), Vector3f(1, 2, R), Vector3f(0, 0, 0)},
      // Gravity, then 1 % air drag: (5 - 0.981) * 0.99.
      {"flying", Vector3f(0, 0, 1), Vector3f(0, 0, 5), Vector3f(0, 0, 1.397881f), Vector3f(0, 0, 3.97881f)},
      // Lands at 3.94 m/s: half the vertical and 85 % of the horizontal speed.
      {"bouncing", Vector3f(0, 0, 0.2f), Vector3f(2, 0, -3), Vector3f(0.198f, 0, R),
       Vector3f(1.683f, 0, 1.970595f)},
      // Lands slower than 1.5 m/s: rolls on.
      {"landing", Vector3f(0, 0, 0.12f), Vector3f(1, 0, -0.5f), Vector3f(0.099f, 0, R),
       Vector3f(0.99f, 0, 0)},
  };
  for (const Case& c : cases) {
    pitch::Ball ball{c.pos, c.vel};
    pitch::StepBall(&ball);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(ball.pos[i], c.wantPos[i], 1e-5) << c.what << " position " << i;
      EXPECT_NEAR(ball.vel[i], c.wantVel[i], 1e-5) << c.what << " velocity " << i;
    }
  }
}

TEST(PitchTest, KickVelocityIsCutToTheSimulatorsRanges) {
  struct Case {
    Vector3f dir;
    float angle, power;
    Vector3f want;
  } cases[] = {
      {Vector3f(0, 1, 0), 0, 100, Vector3f(0, 15, 0)},
      {Vector3f(1, 0, 0), 90, 200, Vector3f(9.641814f, 0, 11.490667f)},  // 50 degrees, power 100
      {Vector3f(-1, 0, 0), -10, -5, Vector3f(0, 0, 0)},
  };
  for (const Case& c : cases) {
    const Vector3f v = pitch::KickVelocity(c.dir, c.angle, c.power);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.want[i], 1e-4) << c.angle << " " << c.power;
  }
}

// --- Reach -----------------------------------------------------------------

// A ball going 1 m a step along x from the centre spot, at `height` for the
// first `highSteps` steps.
struct StraightPath {
  StraightPath(float height = R, int highSteps = 0) {
    for (int k = 1; k <= 10; ++k)
      points[k - 1] = Vector3f(static_cast<float>(k), 0, k <= highSteps ? height : R);
  }
  Vector3f points[10];
};

TEST(PitchTest, FirstReachAlongAPath) {
  pitch::Reach quick;
  quick.delay = 0;  // 0.7 m of reach plus 0.3 m a step
  struct Case {
    const char* what;
    float x[2], y[2];
    int count;
    float height;
    int highSteps;
    int wantSteps, wantWho;
  } cases[] = {
      // |5 - k| <= 0.7 + 0.3 k first at k = 4 (1 <= 1.9; at 3, 2 > 1.6).
      {"ahead on the line", {5, 0}, {0, 0}, 1, R, 0, 4, 0},
      // 3 m aside the ball passes too fast: never.
      {"aside", {5, 0}, {3, 0}, 1, R, 0, 11, -1},
      // The nearer of two is found, by its index.
      {"two", {5, 5}, {3, 0}, 2, R, 0, 4, 1},
      // A ball above 0.9 m cannot be played: first at k = 6, when it is down.
      {"over the head", {5, 0}, {0, 0}, 1, 1.5f, 5, 6, 0},
  };
  for (const Case& c : cases) {
    pitch::Team team;
    for (int i = 0; i < c.count; ++i) team.Add(c.x[i], c.y[i]);
    const StraightPath path(c.height, c.highSteps);
    int who = 99;
    EXPECT_EQ(pitch::FirstReach(team, path.points, 10, quick, &who), c.wantSteps) << c.what;
    EXPECT_EQ(who, c.wantWho) << c.what;
  }
}

TEST(PitchTest, StepsToABallAtRest) {
  pitch::Reach reach;  // 0.7 m, one step of reaction
  // 3.15 m to run at 0.3 m a step: 10.5, one more to react, rounded up.
  EXPECT_EQ(pitch::StepsTo(0, 0, Vector3f(3.85f, 0, R), reach), 12);
  EXPECT_EQ(pitch::StepsTo(0, 0, Vector3f(0.5f, 0.2f, R), reach), 0);
  EXPECT_FLOAT_EQ(pitch::RunDistance(10, 1), 2.7f);
  EXPECT_FLOAT_EQ(pitch::RunDistance(1, 2), 0);
}

// --- Kicks in hand-worked scenes -------------------------------------------

struct KickScene {
  const char* what;
  Vector3f ball;
  Vector3f dir;
  float angle, power;
  float mateX[2], mateY[2];
  int mates;
  float oppX[2], oppY[2];
  int opponents;
  pitch::Outcome::Kind want;
  int wantSteps;  // 0: not checked
};

TEST(PitchTest, KickOutcomes) {
  const KickScene scenes[] = {
      // Rolled at 15 m/s from 12.5 m: 12.32 m after 12 steps, 12.99 after 13,
      // over the line (12.61 m) in step 13, nobody near.
      {"open goal",
       Vector3f(40, 0, R),
       Vector3f(1, 0, 0),
       0,
       100,
       {39.6f, 0},
       {0, 0},
       1,
       {0, 0},
       {0, 0},
       0,
       pitch::Outcome::kGoal,
       13},
      // A defender 0.5 m off the line at x = 46: the ball is 45.15 m out after
      // 4 steps, within 0.7 + 0.3 * 3 of it (one step to react).
      {"defender in the way",
       Vector3f(40, 0, R),
       Vector3f(1, 0, 0),
       0,
       100,
       {39.6f, 0},
       {0, 0},
       1,
       {46, 0},
       {0.5f, 0},
       1,
       pitch::Outcome::kLost,
       4},
      // 9 m/s along the ground to a mate 10 m away: 6.51 m out after 10 steps
      // (3.49 m from it, 0.7 + 0.3 * 9 reach: not yet), 6.96 m after 11.
      {"pass",
       Vector3f(0, 0, R),
       Vector3f(1, 0, 0),
       0,
       60,
       {-0.4f, 10},
       {0, 0},
       2,
       {0, 0},
       {25, 0},
       1,
       pitch::Outcome::kPass,
       11},
      {"over the side line",
       Vector3f(0, 30, R),
       Vector3f(0, 1, 0),
       0,
       100,
       {0, 0},
       {29.6f, 0},
       1,
       {0, 0},
       {0, 0},
       0,
       pitch::Outcome::kOut,
       0},
      {"own goal",
       Vector3f(-45, 0, R),
       Vector3f(-1, 0, 0),
       0,
       100,
       {-44.6f, 0},
       {0, 0},
       1,
       {0, 0},
       {0, 0},
       0,
       pitch::Outcome::kOwnGoal,
       0},
      // At 45 degrees from 12.5 m the ball is metres above the bar at the line.
      {"over the bar",
       Vector3f(40, 0, R),
       Vector3f(1, 0, 0),
       45,
       100,
       {39.6f, 0},
       {0, 0},
       1,
       {0, 0},
       {0, 0},
       0,
       pitch::Outcome::kOut,
       0},
  };
  for (const KickScene& s : scenes) {
    pitch::Scene scene;
    for (int i = 0; i < s.mates; ++i) scene.mates.Add(s.mateX[i], s.mateY[i]);
    for (int i = 0; i < s.opponents; ++i) scene.opponents.Add(s.oppX[i], s.oppY[i]);
    const pitch::Outcome o =
        pitch::JudgeKick(scene, s.ball, pitch::KickVelocity(s.dir, s.angle, s.power), pitch::Values());
    EXPECT_EQ(o.kind, s.want) << s.what;
    if (s.wantSteps != 0) {
      EXPECT_EQ(o.steps, s.wantSteps) << s.what;
    }
  }
}

TEST(PitchTest, TheChooserLiftsTheBallOverADefenderIntoAnOpenGoal) {
  // A defender 3 m ahead on the line to the goal, 22.5 m away: a ball on the
  // ground runs into it, one lifted goes over its head and in.
  pitch::Scene scene;
  scene.mates.Add(29.6f, 0);
  scene.opponents.Add(33, 0);
  const pitch::KickSetting settings[] = {{0, 100}, {0, 60}, {25, 100}, {50, 100}};
  int best = -1;
  const pitch::Outcome o =
      pitch::ChooseKick(scene, Vector3f(30, 0, R), Vector3f(1, 0, 0), settings, 4, pitch::Values(), &best);
  EXPECT_EQ(o.kind, pitch::Outcome::kGoal);
  EXPECT_EQ(best, 2);
}

TEST(PitchTest, TheChooserPassesRatherThanLosesTheBall) {
  // Straight at the goal from the own half two opponents stand in the way; a
  // mate waits free. Along the mate's line the best kick reaches the mate.
  pitch::Scene scene;
  scene.mates.Add(-0.4f, 0);
  scene.mates.Add(8, 0);
  scene.opponents.Add(20, 0);
  scene.opponents.Add(14, 10);
  const pitch::KickSetting settings[] = {{0, 16}, {0, 40}, {0, 60}, {0, 100}, {30, 100}};
  int best = -1;
  const pitch::Outcome o =
      pitch::ChooseKick(scene, Vector3f(0, 0, R), Vector3f(1, 0, 0), settings, 5, pitch::Values(), &best);
  EXPECT_EQ(o.kind, pitch::Outcome::kPass);
  EXPECT_LT(o.where.x(), 14);
}

// --- The behaviour in a scene ----------------------------------------------

class StrikerTest : public ::testing::Test {
 protected:
  StrikerTest() : scene_("Vantrel", 7, "Striker") { scene_.SkipStartUp(); }

  Frames Turn(const std::string& state, const Vector3f& me, const std::string& objects = "") {
    return scene_.Handle("S(GameState " + state + ")" + VisionOfFlags(me, TI_LEFT, objects));
  }
  Striker& striker() { return dynamic_cast<Striker&>(scene_.soccer()); }
  bool SetPlay(const std::string& name, const std::string& value) {
    // The script fails when set_play answers false.
    return scene_.core()->GetScriptServer()->Eval(
        "raise 'refused' unless node('/sys/Behavior').set_play('" + name + "', " + value + ")", "play.rb");
  }

  Scene scene_;
};

std::string State(int unum, const char* mode) {
  return std::string("(team left) (unum ") + std::to_string(unum) + ") (playmode " + mode + ")";
}

bool HasKick(const Frames& frames) {
  for (const std::string& f : frames) {
    if (f.rfind("A(kick ", 0) == 0) return true;
  }
  return false;
}

TEST_F(StrikerTest, ThePlayerOnTheBallShootsAtAnOpenGoal) {
  const Vector3f me(40, 0, 0);
  const std::string ball = BallSeen(me, Vector3f(40.45f, 0, R), TI_LEFT);
  Turn(State(7, "PlayOn"), me, ball);
  const Frames frames = Turn(State(7, "PlayOn"), me, ball);
  EXPECT_TRUE(HasKick(frames)) << ::testing::PrintToString(frames);
}

TEST_F(StrikerTest, OnlyNumberNineKicksOffAndTheOtherSideWaits) {
  const Vector3f me(-0.4f, 0, 0);
  const std::string ball = BallSeen(me, Vector3f(0, 0, R), TI_LEFT);
  EXPECT_FALSE(HasKick(Turn(State(7, "KickOff_Left"), me, ball)));
  EXPECT_FALSE(HasKick(Turn(State(7, "KickIn_Right"), me, ball)));
}

TEST_F(StrikerTest, BeforeKickOffBeamsToItsPlace) {
  const Frames frames = Turn(State(7, "BeforeKickOff"), Vector3f(-20, 0, 0));
  ASSERT_FALSE(frames.empty());
  const Vector3f at = Striker::KickOffPosition(7);
  float x, y, z;
  ASSERT_EQ(std::sscanf(frames[0].c_str(), "A(beam  %f %f  %f)", &x, &y, &z), 3) << frames[0];
  EXPECT_FLOAT_EQ(x, at.x());
  EXPECT_FLOAT_EQ(y, at.y());
  EXPECT_LE(at.x(), 0);
}

// Whatever the percepts, every number sent is finite.
TEST_F(StrikerTest, BadPerceptsNeverMakeANonFiniteCommand) {
  const char* balls[] = {"(Ball (pol 0 0 0))",   "(Ball (pol 1e30 45 0))",   "(Ball (pol 3e38 0 90))",
                         "(Ball (pol nan 0 0))", "(Ball (pol inf inf inf))", "(Ball (pol 0.4 0 -90))"};
  const char* modes[] = {"PlayOn", "KickIn_Left", "KickIn_Right", "KickOff_Left", "BeforeKickOff"};
  for (const char* mode : modes) {
    for (const char* b : balls) {
      for (int unum : {1, 7, 9}) {
        const std::string mate = PlayerSeen(Vector3f(1, 1, 0), Vector3f(1e20f, 0, 0), TI_LEFT, "Vantrel", 3);
        const Frames frames = Turn(State(unum, mode), Vector3f(1, 1, 0), std::string(b) + mate);
        for (const std::string& f : frames) {
          EXPECT_EQ(f.find("nan"), std::string::npos) << mode << " " << b << ": " << f;
          EXPECT_EQ(f.find("inf"), std::string::npos) << mode << " " << b << ": " << f;
        }
      }
    }
  }
}

TEST_F(StrikerTest, NumbersAreSetByNameAndCheckedAgainstTheirRange) {
  EXPECT_TRUE(SetPlay("keeper_out", "2.5"));
  EXPECT_FLOAT_EQ(striker().GetPlay().Float(Striker::SP_KeeperOut), 2.5f);
  EXPECT_FALSE(SetPlay("keeper_out", "99"));
  EXPECT_FALSE(SetPlay("kick_angle_back", "20"));  // KickNRun's, not Striker's
  EXPECT_FLOAT_EQ(striker().GetPlay().Float(Striker::SP_KeeperOut), 2.5f);
  // Every bound, written as the table and the users' table show it, is
  // accepted, though 0.8 as a float is a little more than 0.8.
  const PlayParameters& play = striker().GetPlay();
  for (size_t i = 0; i < play.size(); ++i) {
    const PlayParameter& row = play.row(i);
    for (double bound : {row.min, row.max}) {
      std::ostringstream value;
      value << std::setprecision(17) << bound;
      EXPECT_TRUE(SetPlay(row.name, value.str())) << row.name << " " << value.str();
    }
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// docs/play.md shows users every row, and the tuning space searches only
// numbers the play has, within their ranges.
TEST_F(StrikerTest, TheDocumentAndTheTuningSpaceMatchTheTable) {
  const std::string doc = ReadFile(STRIKEL_SOURCE_DIR "/docs/play.md");
  const std::string space = ReadFile(STRIKEL_SOURCE_DIR "/tools/tune/striker.json");
  ASSERT_FALSE(doc.empty());
  ASSERT_FALSE(space.empty());
  const PlayParameters& play = striker().GetPlay();
  for (size_t i = 0; i < play.size(); ++i) {
    const PlayParameter& row = play.row(i);
    std::ostringstream line;
    line << "| `" << row.name << "` | " << row.value << " | " << row.min << " to " << row.max << " | "
         << row.unit << " |";
    EXPECT_NE(doc.find(line.str()), std::string::npos) << line.str();
    const size_t at = space.find("\"" + std::string(row.name) + "\": {\"low\": ");
    ASSERT_NE(at, std::string::npos) << row.name;
    double low = 0, high = 0, start = 0;
    ASSERT_EQ(std::sscanf(space.c_str() + at + std::string(row.name).size() + 3,
                          " {\"low\": %lf, \"high\": %lf, \"start\": %lf}", &low, &high, &start),
              3)
        << row.name;
    EXPECT_GE(low, row.min) << row.name;
    EXPECT_LE(high, row.max) << row.name;
    EXPECT_DOUBLE_EQ(start, row.value) << row.name;
  }
}

}  // namespace
