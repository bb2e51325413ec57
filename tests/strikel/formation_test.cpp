// Formations set by the init script: the world model's setters and their
// range checks, the script functions that reach them, and the strategic
// positions and kick-off beams that follow from a set entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "kelvane/scriptserver.h"
#include "support/scene.h"
#include "worldmodel.h"

namespace {

using strikel_test::BallSeen;
using strikel_test::Near;
using strikel_test::Scene;
using strikel_test::VisionOfFlags;
using tesk::Vector3f;
using Frames = std::vector<std::string>;

// NaN compares false with everything, so a check written as "below min or above max" would let it
// through; the tables below include it to prove that the setters reject it. Infinity covers the
// ordinary overflow past a bound.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Every field of a formation entry, bit for bit.
bool SameEntry(const WorldModel::PlayerData& a, const WorldModel::PlayerData& b) {
  // The two bounds go through memcmp because == would call -0 and 0 equal and a NaN different from
  // itself. The size of 4 relies on both being floats.
  return a.homePos == b.homePos && a.attraction == b.attraction && std::memcmp(&a.minX, &b.minX, 4) == 0 &&
         std::memcmp(&a.maxX, &b.maxX, 4) == 0 && a.behindBall == b.behindBall && a.isSet == b.isSet;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own Scene and no
// test relies on entries set by another.
class FormationTest : public ::testing::Test {
 protected:
  WorldModel& wm() { return scene_.wm(); }
  // The players array is indexed by the uniform number itself, without subtracting 1, and nothing
  // here checks the range. The result is a reference, so a test that compares before and after
  // must copy the entry first.
  const WorldModel::PlayerData& Entry(unsigned formation, int unum) {
    return wm().GetFormation(formation).players[unum];
  }
  // Runs `code` as the init script would, on this scene's nodes.
  bool Script(const std::string& code) { return scene_.core()->GetScriptServer()->Eval(code, "shape.rb"); }

  Scene scene_;
};

TEST_F(FormationTest, EntrySetterChecksEveryValue) {
  struct Case {
    int formation, unum;
    float x, y, ax, ay, minX, maxX;
    const char* why;  // empty: accepted
  };
  // Each rejected row breaks exactly one rule, so the expected message does not depend on the
  // order of the checks. The home x need not lie between minX and maxX: the third row is accepted
  // with x -50 and both bounds at -47.
  const Case cases[] = {
      {3, 1, -50, 0, 0.05f, 0.1f, -51.5f, -47, ""},
      {6, 11, 56.5f, -38, 2, -2, -56.5f, 56.5f, ""},  // every bound itself
      {3, 1, -50, 0, 0, 0, -47, -47, ""},             // minX equal to maxX
      {0, 1, -50, 0, 0, 0, 0, 0, "formation 0 is not one of 1 to 6"},
      {7, 1, -50, 0, 0, 0, 0, 0, "formation 7 is not one of 1 to 6"},
      {3, 0, -50, 0, 0, 0, 0, 0, "uniform number 0 is not one of 1 to 11"},
      {3, 12, -50, 0, 0, 0, 0, 0, "uniform number 12 is not one of 1 to 11"},
      {3, -1, -50, 0, 0, 0, 0, 0, "uniform number -1 is not one of 1 to 11"},
      {3, 1, 56.6f, 0, 0, 0, 0, 0, "x 56.6 is not within -56.5 to 56.5"},
      {3, 1, kNaN, 0, 0, 0, 0, 0, "x nan is not within -56.5 to 56.5"},
      {3, 1, -50, -38.5f, 0, 0, 0, 0, "y -38.5 is not within -38 to 38"},
      {3, 1, -50, 0, 2.5f, 0, 0, 0, "attraction x 2.5 is not within -2 to 2"},
      {3, 1, -50, 0, 0, -kInf, 0, 0, "attraction y -inf is not within -2 to 2"},
      {3, 1, -50, 0, 0, 0, -60, 0, "min x -60 is not within -56.5 to 56.5"},
      {3, 1, -50, 0, 0, 0, 0, kInf, "max x inf is not within -56.5 to 56.5"},
      {3, 1, -50, 0, 0, 0, -40, -45, "min x -40 is above max x -45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A formation or number out of range has no entry of its own to look at, so a valid one stands
    // in for it: the row for formation 7 checks that entry (3, 1) stayed as it was.
    const int f = c.formation >= 1 && c.formation <= 6 ? c.formation : 3;
    const int u = c.unum >= 1 && c.unum <= 11 ? c.unum : 1;
    const WorldModel::PlayerData before = Entry(f, u);
    std::string why;
    const bool ok =
        wm().SetFormationEntry(c.formation, c.unum, c.x, c.y, c.ax, c.ay, c.minX, c.maxX, true, &why);
    // An accepted call must leave the string empty, since the accepted rows have "" here.
    EXPECT_EQ(why, c.why);
    // This is an ASSERT because the branch below picks its check by the outcome; after a wrong
    // outcome it would compare with the wrong entry.
    ASSERT_EQ(ok, c.why[0] == '\0');
    if (ok) {
      WorldModel::PlayerData expected;
      // SameEntry compares isSet too, so the setter has to leave that flag as setValues does.
      expected.setValues(c.x, c.y, c.ax, c.ay, c.minX, c.maxX, true);
      EXPECT_TRUE(SameEntry(Entry(f, u), expected));
    } else {
      EXPECT_TRUE(SameEntry(Entry(f, u), before));
    }
  }
}

TEST_F(FormationTest, KickOffSetterChecksEveryValue) {
  struct Case {
    int unum;
    float x, y;
    const char* why;
  };
  const Case cases[] = {
      {7, -20.5f, 5, ""},
      {11, 56.5f, 38, ""},
      {0, -20, 5, "uniform number 0 is not one of 1 to 11"},
      {12, -20, 5, "uniform number 12 is not one of 1 to 11"},
      {7, -57, 5, "x -57 is not within -56.5 to 56.5"},
      {7, -20, kNaN, "y nan is not within -38 to 38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const int u = c.unum >= 1 && c.unum <= 11 ? c.unum : 7;
    // Kick-off positions live in formation 1. The rows share one model, so a later rejected row
    // for number 7 must preserve what the first row stored, (-20.5, 5), and not the built-in
    // position.
    const WorldModel::PlayerData before = Entry(1, u);
    std::string why;
    const bool ok = wm().SetKickOffPosition(c.unum, c.x, c.y, &why);
    EXPECT_EQ(why, c.why);
    ASSERT_EQ(ok, c.why[0] == '\0');
    if (ok) {
      EXPECT_TRUE(Entry(1, u).homePos == Vector3f(c.x, c.y, 0));
      EXPECT_TRUE(Entry(1, u).attraction == before.attraction);  // only the home position changes
    } else {
      EXPECT_TRUE(SameEntry(Entry(1, u), before));
    }
  }
}

TEST_F(FormationTest, ScriptNumbersBecomeTheFloatsATableLiteralWouldBe) {
  // Both ways for a script to reach a setter are used: a method on the node object, and call with
  // the node's path and the function's name.
  ASSERT_TRUE(
      Script("wm = node '/sys/WorldModel'\n"
             "wm.set_formation 3, 9, 14.9, 5, 0.1, 0.3, -2, 45.7, true\n"
             "call '/sys/WorldModel', 'set_kickoff_position', 7, -20.3, 8.38166093826294\n"));
  const WorldModel::PlayerData& nine = Entry(3, 9);
  EXPECT_TRUE(nine.homePos == Vector3f(14.9f, 5, 0));
  // Ruby reads 0.1 and 0.3 a unit in the last place off; the entry still
  // holds the literals' floats.
  EXPECT_TRUE(nine.attraction == Vector3f(0.1f, 0.3f, 0));
  EXPECT_EQ(nine.minX, -2.0f);
  EXPECT_EQ(nine.maxX, 45.7f);
  EXPECT_TRUE(nine.behindBall);
  // Near a midpoint between two floats, where rounding Ruby's double once
  // more would give the neighbour.
  EXPECT_TRUE(Entry(1, 7).homePos == Vector3f(-20.3f, 8.38166093826294f, 0));
  // Eval returns true even when a setter refuses its values, as the next test shows, so only the
  // empty log proves that both calls were accepted.
  EXPECT_EQ(scene_.TakeLog(), "");
}

TEST_F(FormationTest, BadScriptCallsAreReportedAndChangeNothing) {
  // These are copies, taken before the script runs. The bad calls with a valid target aim at these
  // two entries, so any partial write would show in them.
  const WorldModel::PlayerData keeper = Entry(3, 1);
  const WorldModel::PlayerData kickOff = Entry(1, 2);
  EXPECT_TRUE(
      Script("wm = node '/sys/WorldModel'\n"
             "wm.set_formation 7, 1, -50, 0, 0, 0, -51, -49, false\n"
             "wm.set_formation 3, 1, -50, 0, 0, 0, -45, -49, false\n"
             "wm.set_formation 3, 1, -50, 0, 0, 0, -51, -49\n"
             "wm.set_formation 3, 1, -50, 0, 0, 0, -51, -49, 0\n"
             "wm.set_formation '3', 1, -50, 0, 0, 0, -51, -49, false\n"
             "wm.set_formation 3, 1, 1e400, 0, 0, 0, -51, -49, false\n"
             "wm.set_kickoff_position 2, -16, 99\n"
             "wm.set_kickof_position 2, -16, 9\n"
             "call '/sys/CommServer', 'set_kickoff_position', 2, -16, 9\n"
             "wm.set_kickoff_position 3, -18, 6\n"));
  const std::string at = "ERROR: (ScriptServer) shape.rb:";
  EXPECT_EQ(
      scene_.TakeLog(),
      at + "2: set_formation on '/sys/WorldModel': formation 7 is not one of 1 to 6\n" + at +
          "3: set_formation on '/sys/WorldModel': min x -45 is above max x -49\n" + at +
          "4: set_formation on '/sys/WorldModel': wrong number of arguments (given 8, expected 9)\n" + at +
          "5: set_formation on '/sys/WorldModel': argument 9 must be true or false, not an integer\n" + at +
          "6: set_formation on '/sys/WorldModel': argument 1 must be an integer, not a string\n" + at +
          "7: set_formation on '/sys/WorldModel': x inf is not within -56.5 to 56.5\n" + at +
          "8: set_kickoff_position on '/sys/WorldModel': y 99 is not within -38 to 38\n" + at +
          "9: set_kickof_position on '/sys/WorldModel': WorldModel has no function 'set_kickof_position'\n" +
          at +
          "10: set_kickoff_position on '/sys/CommServer': CommServer has no function "
          "'set_kickoff_position'\n");
  EXPECT_TRUE(SameEntry(Entry(3, 1), keeper));
  EXPECT_TRUE(SameEntry(Entry(1, 2), kickOff));
  // The script went on to its last line.
  EXPECT_TRUE(Entry(1, 3).homePos == Vector3f(-18, 6, 0));
}

// With no flag ever seen the agent stands exactly at the centre, so the
// ball's percept translates into its position without rounding.
TEST_F(FormationTest, StrategicPositionFollowsASetEntry) {
  struct Case {
    int formation, unum;
    float x, y, ax, ay, minX, maxX;
    bool behindBall;
    Vector3f ball;
    Vector3f expected;
  };
  // The expected value is home plus attraction times ball, then the behind-ball rule, then the
  // bounds. First row: x = -50 + 0.05 * 20 = -49 and y = 0 + 0.1 * 10 = 1. Third row: x = -50 -
  // 2.5 = -52.5, raised to minX -51.5. Fourth row: x = -5 - 10 = -15 is ahead of the ball, so it
  // drops to the ball's -20; in the fifth, minX then lifts that to -10.
  const Case cases[] = {
      // A goalkeeper in front of its goal, following the ball across it.
      {3, 1, -50, 0, 0.05f, 0.1f, -51.5f, -47, false, Vector3f(20, 10, 0), Vector3f(-49, 1, 0)},
      {3, 1, -50, 0, 0.05f, 0.1f, -51.5f, -47, false, Vector3f(50, -30, 0), Vector3f(-47.5f, -3, 0)},
      {3, 1, -50, 0, 0.05f, 0.1f, -51.5f, -47, false, Vector3f(-50, 30, 0), Vector3f(-51.5f, 3, 0)},
      // The behind-ball rule, then the bounds.
      {3, 4, -5, 0, 0.5f, 0, -40, 10, true, Vector3f(-20, 0, 0), Vector3f(-20, 0, 0)},
      {3, 4, -5, 0, 0.5f, 0, -10, 10, true, Vector3f(-20, 0, 0), Vector3f(-10, 0, 0)},
      // Another formation's entry does not move the player in play.
      {2, 1, -50, 0, 0.05f, 0.1f, -51.5f, -47, false, Vector3f(20, 10, 0), Vector3f(0, 0, 0)},
  };
  const Vector3f centre(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formation * 100 + c.unum);
    // A new Scene for each row keeps earlier entries out. The last row needs this: it expects the
    // built-in (0, 0, 0) of number 1 in formation 3, which the first rows overwrite in their own
    // scenes.
    Scene scene;
    std::string why;
    ASSERT_TRUE(scene.wm().SetFormationEntry(c.formation, c.unum, c.x, c.y, c.ax, c.ay, c.minX, c.maxX,
                                             c.behindBall, &why))
        << why;
    scene.wm().Parse("S(GameState (team left) (unum " + std::to_string(c.unum) + "))(Vision" +
                     BallSeen(centre, c.ball, TI_LEFT) + ")");
    // The tolerance is needed because 0.05f and 0.1f have no exact binary value.
    EXPECT_TRUE(Near(scene.wm().GetStrategicPosition(), c.expected, 1e-4f));
  }
}

TEST_F(FormationTest, BeamBeforeKickOffGoesToTheSetPosition) {
  // Creation and init must be over first, so that the frames compared below belong to ordinary
  // turns.
  scene_.SkipStartUp();
  // Plays one turn as the given number, with the flags seen from the centre, and returns the
  // frames sent, including the closing "D".
  auto beforeKickOff = [this](int unum) {
    return scene_.Handle("S(GameState (team left) (unum " + std::to_string(unum) +
                         ") (playmode BeforeKickOff))" + VisionOfFlags(Vector3f(0, 0, 0), TI_LEFT));
  };
  std::string why;
  ASSERT_TRUE(wm().SetKickOffPosition(6, -12.5f, 3, &why)) << why;
  EXPECT_EQ(beforeKickOff(6), (Frames{"A(beam  -12.5 3  0)\n", "D"}));
  EXPECT_EQ(beforeKickOff(7), (Frames{"A(beam  -5 10  0)\n", "D"}));  // the others keep theirs
  // Formation 1 is the kick-off line-up, whichever setter fills it.
  ASSERT_TRUE(wm().SetFormationEntry(1, 7, -30, -2, 0, 0, -30, -30, false, &why)) << why;
  // Number 7 was beamed to (-5, 10) a turn earlier, so this also shows that an entry changed
  // between turns takes effect at the next one.
  EXPECT_EQ(beforeKickOff(7), (Frames{"A(beam  -30 -2  0)\n", "D"}));
}

}  // namespace
