// Parsing of GameState and Vision, self-localisation and the object queries.
#include <gtest/gtest.h>

#include <cmath>

#include "support/scene.h"
#include "worldmodel.h"

namespace {

using strikel_test::BallSeen;
using strikel_test::FieldFlags;
using strikel_test::Near;
using strikel_test::PerceptOf;
using strikel_test::PlayerSeen;
using strikel_test::Pol;
using strikel_test::Scene;
using strikel_test::VisionOfFlags;
using tesk::Vector3f;
using VO = WorldModel::VisionObject;

// Positions pass through polar percepts written as text and come back with rounding error, so they
// are compared within this tolerance. Where both sides come from the same computation the tests
// use exact equality instead.
const float kTol = 2e-4f;

// GoogleTest builds a new fixture object for each test, so a test starts from a fresh world model
// and an empty history of percepts. Within one test the state carries over from message to
// message, and many cases below depend on that.
class PerceptionTest : public ::testing::Test {
 protected:
  WorldModel& wm() { return scene_.wm(); }
  void Parse(const std::string& text) { wm().Parse(text); }
  WorldModel::VisionSense Sense(VO obj) { return wm().GetVisionSense(obj); }
  // Owns the world model under test and collects its log. TakeLog hands over the text gathered so
  // far and empties it, so calling it and dropping the result limits the next check to what
  // follows.
  Scene scene_;
};

// --- GameState -------------------------------------------------------------

TEST_F(PerceptionTest, GameStateSetsSideAndNumberAndKeepsTheSizes) {
  // The right side explains the second MYPOS line below: the estimate 0 0 0 is negated into the
  // team frame, and a negated float zero prints as -0.
  Parse("S(GameState (team right) (unum 7))");
  EXPECT_EQ(wm().GetMyTeam(), TI_RIGHT);
  EXPECT_EQ(wm().GetTeamUnum(), 7);
  // The message names no FieldLength, so the value from before it must survive.
  EXPECT_EQ(wm().GetFieldLength(), 105.0f);
  // Localisation still ran.
  EXPECT_NE(scene_.TakeLog().find("MYPOS  :0 0 0\nMYPOS  :-0 -0 -0\n"), std::string::npos);
}

TEST_F(PerceptionTest, GameStateValuesAreFoundInAnyOrderAndTheFirstCounts) {
  // FieldLength stands twice, and the 100 must win over the later 90.
  Parse("S(GameState (BallRadius 0.2) (FieldWidth 60) (AgentRadius 0.3) (FieldLength 100) (FieldLength 90))");
  EXPECT_EQ(wm().GetFieldLength(), 100.0f);
  EXPECT_EQ(wm().GetFieldWidth(), 60.0f);
  // The result exceeds the two radii by 0.04: 0.3 + 0.2 + 0.04 = 0.54.
  EXPECT_EQ(wm().GetMinimalKickDistance(), 0.54f);
}

// Summed in float, these radii would give 0.29999998.
TEST_F(PerceptionTest, KickDistanceIsSummedInExtendedPrecision) {
  // Here the sum is 0.25 + 0.01 + 0.04 = 0.3. The comparison must stay exact, because a tolerance
  // would hide the difference in the last float digit that this test is about.
  Parse("S(GameState (AgentRadius 0.25) (BallRadius 0.01))");
  EXPECT_EQ(wm().GetMinimalKickDistance(), 0.3f);
}

TEST_F(PerceptionTest, UnreadableGameStateValuesLeaveTheMembers) {
  // Each value is unreadable in its own way: a word for a number, no value at all, a negative
  // uniform number, and nan. The valid play mode comes last to show that bad values do not stop
  // the rest of the predicate from being read.
  Parse("S(GameState (FieldLength long) (FieldWidth) (unum -3) (GoalWidth nan) (playmode PlayOn))");
  EXPECT_EQ(wm().GetFieldLength(), 105.0f);
  EXPECT_EQ(wm().GetFieldWidth(), 68.0f);
  // Zero is the uniform number held before a valid one has arrived.
  EXPECT_EQ(wm().GetTeamUnum(), 0);
  EXPECT_EQ(wm().GetGoalWidth(), 7.32f);
  EXPECT_EQ(wm().GetPlayMode(), PM_PlayOn);
}

TEST_F(PerceptionTest, TeamWords) {
  struct Case {
    const char* word;
    TeamIndex expected;
    bool logged;
  };
  // The words are matched with their case, so "Left" is as unknown as "none": both reset the side
  // to TI_NONE and log a line.
  const Case cases[] = {
      {"left", TI_LEFT, false}, {"right", TI_RIGHT, false}, {"Left", TI_NONE, true}, {"none", TI_NONE, true}};
  for (const Case& c : cases) {
    // Starting each case from a known side shows that an unknown word really resets it, rather
    // than leaving the result of the case before. The log of this setup message is dropped next.
    Parse("S(GameState (team left))");
    scene_.TakeLog();
    Parse(std::string("S(GameState (team ") + c.word + "))");
    EXPECT_EQ(wm().GetMyTeam(), c.expected) << c.word;
    EXPECT_EQ(scene_.TakeLog().find("(WorldModel) received TeamIndex TI_NONE\n") != std::string::npos,
              c.logged)
        << c.word;
  }
  Parse("S(GameState (time 3))");  // no team parameter: unchanged
  // TI_NONE is what the last case, "none", left behind.
  EXPECT_EQ(wm().GetMyTeam(), TI_NONE);
}

// The first list of each name counts, wherever it stands; the side is taken
// before the play mode, so their lines come in that order.
TEST_F(PerceptionTest, SideBeforePlayModeFirstListOfEachName) {
  // Sets a side and a play mode that the next message could visibly change.
  Parse("S(GameState (team right) (playmode PlayOn))");
  scene_.TakeLog();
  // Both first lists hold unknown words and both second lists hold good ones. Unknown words act
  // differently: "middle" resets the side to TI_NONE, while "Bogus" leaves the play mode at
  // PlayOn.
  Parse("S(GameState (playmode Bogus) (team middle) (team left) (playmode KickOff_Left))");
  EXPECT_EQ(wm().GetMyTeam(), TI_NONE);
  EXPECT_EQ(wm().GetPlayMode(), PM_PlayOn);
  // Searching for both lines as one string also checks that they are adjacent and in this order,
  // although the play mode stands first in the message.
  EXPECT_NE(scene_.TakeLog().find("(WorldModel) received TeamIndex TI_NONE\n"
                                  "ERROR: (WorldModel) could not parse playmode Bogus\n"),
            std::string::npos);
  // A value that is no word changes nothing and logs nothing.
  Parse("S(GameState (team right) (playmode PlayOn))");
  scene_.TakeLog();
  // The value of the first team list is itself a list, and the first playmode list is empty. The
  // first team list still counts as the one found, so the readable (team left) behind it is not
  // used as a fallback.
  Parse("S(GameState (team (left)) (playmode) (team left))");
  EXPECT_EQ(wm().GetMyTeam(), TI_RIGHT);
  EXPECT_EQ(wm().GetPlayMode(), PM_PlayOn);
  // Only the tag is searched for, since localisation still writes its own lines for this message.
  EXPECT_EQ(scene_.TakeLog().find("(WorldModel)"), std::string::npos);
}

TEST_F(PerceptionTest, UnknownPredicatesAreSkippedWithALine) {
  // The unknown predicate stands first, so the play mode can only change if parsing goes on behind
  // it.
  Parse("S(Hear 1 2)(GameState (playmode PlayOn))");
  EXPECT_EQ(wm().GetPlayMode(), PM_PlayOn);
  EXPECT_NE(scene_.TakeLog().find("(WorldModel) skipping unknown predicate Hear\n"), std::string::npos);
}

TEST_F(PerceptionTest, TextWithoutPredicatesChangesNothing) {
  Parse("S(GameState (playmode PlayOn))");
  scene_.TakeLog();
  Parse("Sjunk(((");
  EXPECT_EQ(scene_.TakeLog(), "");  // no snapshot, no localisation
  EXPECT_EQ(wm().GetPlayMode(), PM_PlayOn);
}

// --- Vision ----------------------------------------------------------------

TEST_F(PerceptionTest, PlayersAreNamedBySide) {
  // With own number 1, the zero percept stored for the own player cannot replace that of player 3,
  // which is checked below.
  Parse("S(GameState (unum 1))");
  // Both teams have a number 3, so only the team name can tell them apart: Vantrel gives the OUR
  // objects and another name the OPP objects. No side has been set, so naming does not need one.
  Parse(
      "S(Vision (Player (team Vantrel) (id 3) (pol 4 10 0)) (Player (team Other) (id 3) (pol 5 20 0))"
      " (Player (team Other) (id 11) (pol 6 30 0)))");
  EXPECT_EQ(Sense(WorldModel::VO_OUR3).distance, 4.0f);
  EXPECT_EQ(Sense(WorldModel::VO_OPP3).distance, 5.0f);
  EXPECT_EQ(Sense(WorldModel::VO_OPP11).theta, 30.0f);
}

TEST_F(PerceptionTest, ObjectsThatCannotBeNamedAreLogged) {
  // The looked-up name is the object's word followed by its id. A player without a team therefore
  // becomes "Player4", and a ball with an id becomes "Ball2" instead of falling back to the plain
  // ball.
  Parse("S(Vision (Player (id 4) (pol 1 0 0)) (Goal9_x (pol 1 0 0)) (Ball (id 2) (pol 1 0 0)))");
  const std::string log = scene_.TakeLog();
  EXPECT_NE(log.find("cant find in mVisionObjectMap: Player4\n"), std::string::npos);
  EXPECT_NE(log.find("cant find in mVisionObjectMap: Goal9_x\n"), std::string::npos);
  EXPECT_NE(log.find("cant find in mVisionObjectMap: Ball2\n"), std::string::npos);
}

TEST_F(PerceptionTest, IncompletePolarPerceptKeepsTheEarlierOne) {
  Parse("S(Vision (Ball (pol 3 40 5)))");
  // One malformed object of each kind: too few numbers, no pol list, a word among the numbers, a
  // bare atom, and a list whose first element is no word. Each must be passed over without
  // disturbing the stored percepts.
  Parse("S(Vision (Ball (pol 9 9)) (Flag1_l) (Flag2_l (pol x 1 2)) atom ((nested) (pol 1 1 1)))");
  // A percept is replaced whole or not at all: had the two readable numbers of (pol 9 9) been
  // stored, the distance would now be 9.
  EXPECT_EQ(Sense(WorldModel::VO_BALL).distance, 3.0f);
  EXPECT_EQ(Sense(WorldModel::VO_BALL).phi, 5.0f);
  // Localisation has already logged this same line for the unseen flag during Parse. Without
  // emptying the log, the check would succeed even if the query below logged nothing.
  scene_.TakeLog();
  Sense(WorldModel::VO_FLAG2L);
  EXPECT_NE(scene_.TakeLog().find("ERROR: (WorldMode::GetVisionSense) unknown VisionObject 3\n"),
            std::string::npos);
}

TEST_F(PerceptionTest, OwnObjectIsAlwaysAtDistanceZero) {
  Parse("S(GameState (unum 4) (team left))");
  // The message reports the own player at 8 8 8, so the zeros below show that the own percept is
  // set to zero after the Vision has been applied.
  Parse("S(Vision (Player (team Vantrel) (id 4) (pol 8 8 8)))");
  const WorldModel::VisionSense own = Sense(WorldModel::VO_OUR4);
  EXPECT_EQ(own.distance, 0.0f);
  EXPECT_EQ(own.theta, 0.0f);
  EXPECT_EQ(own.phi, 0.0f);
}

TEST_F(PerceptionTest, UniformNumberOutsideTheTeamOverwritesNoPercept) {
  // 9 + 13 is the object of the first opponent.
  Parse("S(GameState (unum 13))");
  // Storing a zero percept for number 13 without a range check would hit object 22, which is
  // VO_OPP1, and its distance would read 0 instead of 8.
  Parse("S(Vision (Player (team Other) (id 1) (pol 8 0 0)))");
  EXPECT_EQ(Sense(WorldModel::VO_OPP1).distance, 8.0f);
}

TEST_F(PerceptionTest, ReportedPositionIsFlaggedPerVision) {
  // The reported position is also walked as an ordinary object, and as its name is not in the map,
  // it produces the "cant find" line as well.
  Parse("S(Vision (Ball (pol 1 0 0)) (mypos 1 2 3))");
  EXPECT_NE(scene_.TakeLog().find("cant find in mVisionObjectMap: mypos\n"), std::string::npos);
  Parse("S(GameState (time 1))");
  EXPECT_NE(scene_.TakeLog().find("MYPOSV :1 2 3\n"), std::string::npos);  // kept without Vision
  // A Vision without mypos withdraws the reported position, whereas the GameState message before
  // it left it standing.
  Parse("S(Vision (Ball (pol 1 0 0)))");
  EXPECT_EQ(scene_.TakeLog().find("MYPOSV"), std::string::npos);
}

// The objects are walked once, and the first list of the Vision predicate
// named "mypos" is the reported position, wherever it stands among them.
TEST_F(PerceptionTest, TheFirstMyPosListOfTheVisionCounts) {
  struct Case {
    const char* vision;
    const char* line;  // the reported position shown, after (mypos 9 9 9)
  };
  // The list is chosen by name first and read afterwards, so a first mypos that is too short still
  // counts and the good one behind it is ignored. Nested lists do not count: in the last two cases
  // mypos is not the first word of a direct child of Vision.
  const Case cases[] = {
      {"(mypos 1 2 3) (mypos 4 5 6)", "MYPOSV :1 2 3\n"},
      {"(Ball (pol 1 0 0)) (mypos 4 5 6) (Flag1_l (pol 1 0 0))", "MYPOSV :4 5 6\n"},
      {"(mypos 1 2) (mypos 4 5 6)", "MYPOSV :9 9 9\n"},  // too few numbers: the old value stays
      {"((mypos 1 2 3)) (mypos 4 5 6)", "MYPOSV :4 5 6\n"},
      {"(Ball (mypos 1 2 3)) (mypos 4 5 6)", "MYPOSV :4 5 6\n"},
  };
  for (const Case& c : cases) {
    // Stores a value that no case uses, so that "kept the old value" can be told from "read a new
    // one". No side is set, so the log shows the numbers without a change of sign.
    Parse("S(Vision (mypos 9 9 9))");
    scene_.TakeLog();
    Parse(std::string("S(Vision ") + c.vision + ")");
    const std::string log = scene_.TakeLog();
    EXPECT_NE(log.find(c.line), std::string::npos) << c.vision << "\n" << log;
  }
}

// --- Self-localisation -----------------------------------------------------

TEST_F(PerceptionTest, NoFlagSeenGivesTheCentreAfterFourErrorLines) {
  // Unseen flags count with a zero percept, so each contributes its known position. The four
  // positions cancel in the mean, which gives the centre.
  Parse("S(GameState (time 0))");
  const std::string log = scene_.TakeLog();
  const std::string expected =
      "ERROR: (WorldMode::GetVisionSense) unknown VisionObject 1\n"
      "ERROR: (WorldMode::GetVisionSense) unknown VisionObject 3\n"
      "ERROR: (WorldMode::GetVisionSense) unknown VisionObject 2\n"
      "ERROR: (WorldMode::GetVisionSense) unknown VisionObject 4\n"
      "MYPOS  :0 0 0\nMYPOS  :0 0 0\n";
  // Guards the subtraction below: with a shorter log the unsigned difference would wrap, and
  // substr would throw instead of reporting a readable failure.
  ASSERT_GE(log.size(), expected.size());
  EXPECT_EQ(log.substr(log.size() - expected.size()), expected);
  EXPECT_TRUE(wm().GetMyPosition() == Vector3f(0, 0, 0));
}

TEST_F(PerceptionTest, LocalisesFromTheFourFlagsOnEitherSide) {
  struct Case {
    TeamIndex side;
    Vector3f world;
  };
  const Case cases[] = {
      {TI_LEFT, Vector3f(-10, 5, 0.5f)},
      {TI_RIGHT, Vector3f(-10, 5, 0.5f)},
      {TI_NONE, Vector3f(30, -20, 0.4f)},
      {TI_RIGHT, Vector3f(40, 30, 0.4f)},
  };
  for (const Case& c : cases) {
    // A new scene per case, because flag percepts and the side would otherwise be carried over
    // from the case before.
    Scene scene;
    // "neither" is no known team word, so it yields TI_NONE.
    const char* side = c.side == TI_LEFT ? "left" : c.side == TI_RIGHT ? "right" : "neither";
    scene.wm().Parse(std::string("S(GameState (team ") + side + "))" + VisionOfFlags(c.world, c.side));
    // The team frame of the right side negates all three coordinates, height included: (-10, 5,
    // 0.5) becomes (10, -5, -0.5).
    const float s = c.side == TI_RIGHT ? -1.0f : 1.0f;
    EXPECT_TRUE(Near(scene.wm().GetMyPosition(), c.world * s, kTol)) << side;
  }
}

TEST_F(PerceptionTest, RightSideLogsTheWorldEstimateThenTheTeamFrame) {
  Parse("S(GameState (team right))" + VisionOfFlags(Vector3f(-10, 5, 0), TI_RIGHT));
  const std::string log = scene_.TakeLog();
  const size_t first = log.find("MYPOS  :");
  // If the first search finds nothing, first + 1 wraps to 0 and this search fails too, so the one
  // assertion below covers both lines.
  const size_t second = log.find("MYPOS  :", first + 1);
  ASSERT_NE(second, std::string::npos);
  float x1, y1, x2, y2;
  ASSERT_EQ(std::sscanf(log.c_str() + first, "MYPOS  :%f %f", &x1, &y1), 2);
  ASSERT_EQ(std::sscanf(log.c_str() + second, "MYPOS  :%f %f", &x2, &y2), 2);
  EXPECT_NEAR(x1, -10, 1e-3);
  EXPECT_NEAR(y1, 5, 1e-3);
  EXPECT_NEAR(x2, 10, 1e-3);
  EXPECT_NEAR(y2, -5, 1e-3);
}

TEST_F(PerceptionTest, MissingFlagsContributeTheirKnownPosition) {
  // Only Flag1_l seen, from world position P: the result is (P - F) / 4.
  const Vector3f p(-10, 5, 0);
  const FieldFlags flags;
  // The seen flag contributes P and the other three their known positions. As all four positions
  // sum to zero, those three sum to -F, which gives (P - F) / 4.
  Parse("S(GameState (team left))(Vision (Flag1_l " + Pol(PerceptOf(p, flags.flag1l, TI_LEFT)) + "))");
  EXPECT_TRUE(Near(wm().GetMyPosition(), (p - flags.flag1l) / 4, kTol));
}

TEST_F(PerceptionTest, FieldSizeChangeTakesEffectInTheSameMessage) {
  const Vector3f p(12, -7, 0.3f);
  // The percepts are generated for the same 90 by 60 field that the GameState in this message
  // announces.
  const FieldFlags flags(90, 60);
  // Vision first, GameState after: localisation runs once all are applied.
  Parse("S" + VisionOfFlags(p, TI_LEFT, "", flags) +
        "(GameState (team left) (FieldLength 90) (FieldWidth 60))");
  EXPECT_TRUE(Near(wm().GetMyPosition(), p, kTol));
}

TEST_F(PerceptionTest, ReportedPositionIsComparedInTheTeamFrameWithoutFlipping) {
  const Vector3f p(-10, 5, 0.5f);
  // The mypos numbers are world coordinates, while the log is expected to show them in the team
  // frame, as 10 -5 -0.5.
  const std::string vision = VisionOfFlags(p, TI_RIGHT, " (mypos -10 5 0.5)");
  Parse("S(GameState (team right))" + vision);
  scene_.TakeLog();
  // Repeating the message matters: if the stored value were negated in place, its sign would
  // alternate from one message to the next.
  for (int i = 0; i < 3; ++i) {
    Parse("S(GameState (time 1))");  // no fresh mypos: the stored value must not change sign
    const std::string log = scene_.TakeLog();
    EXPECT_NE(log.find("MYPOSV :10 -5 -0.5\n"), std::string::npos) << log;
    float error = -1;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("MYPOS error :"), "MYPOS error :%f", &error), 1);
    // The error is small only if both positions are in the same frame. Comparing (10, -5, -0.5)
    // with the raw (-10, 5, 0.5) would give a distance of about 22.4.
    EXPECT_LT(error, 1e-3f);
  }
}

// --- Object queries --------------------------------------------------------

TEST_F(PerceptionTest, PositionOfAPerceptFromTheOwnPosition) {
  const Vector3f me(1, 1, 0.2f);
  Parse("S(GameState (team left))" + VisionOfFlags(me, TI_LEFT, " (Ball (pol 2 90 0))"));
  // Distance 2 at 90 degrees is an offset of (0, 2, 0), and added to the own position (1, 1, 0.2)
  // it gives (1, 3, 0.2).
  EXPECT_TRUE(Near(wm().GetObjectPosition(WorldModel::VO_BALL), Vector3f(1, 3, 0.2f), kTol));
}

TEST_F(PerceptionTest, OwnObjectStandsAtTheOwnPosition) {
  Parse("S(GameState (team left) (unum 5))" + VisionOfFlags(Vector3f(3, 4, 0.5f), TI_LEFT));
  scene_.TakeLog();
  // Equality is exact, as a zero percept adds nothing to the own position. The empty log below
  // shows that this percept is really stored, unlike that of an object never seen.
  EXPECT_TRUE(wm().GetObjectPosition(WorldModel::VO_OUR5) == wm().GetMyPosition());
  EXPECT_EQ(scene_.TakeLog(), "");
}

TEST_F(PerceptionTest, NeverSeenObjectStandsAtTheOwnPositionWithAnErrorLine) {
  Parse("S(GameState (team left))" + VisionOfFlags(Vector3f(3, 4, 0.5f), TI_LEFT));
  scene_.TakeLog();
  EXPECT_TRUE(wm().GetObjectPosition(WorldModel::VO_OPP7) == wm().GetMyPosition());
  // Opponent 1 is object 22, so opponent 7 is 28. An empty log before the query makes it possible
  // to compare the whole text.
  EXPECT_EQ(scene_.TakeLog(), "ERROR: (WorldMode::GetVisionSense) unknown VisionObject 28\n");
}

TEST_F(PerceptionTest, SpeedsAreDisplacementsPerMessageInPlayOnOnly) {
  const std::string state = "S(GameState (team left) (unum 2) (playmode PlayOn))";
  Parse(state + VisionOfFlags(Vector3f(0, 0, 0.5f), TI_LEFT,
                              BallSeen(Vector3f(0, 0, 0.5f), Vector3f(5, 0, 0), TI_LEFT)));
  Parse(state + VisionOfFlags(Vector3f(0.1f, 0, 0.5f), TI_LEFT,
                              BallSeen(Vector3f(0.1f, 0, 0.5f), Vector3f(5.5f, 0.2f, 0), TI_LEFT)));
  // Speed is the current position minus the one in the snapshot, not divided by any time: the own
  // player went from x = 0 to 0.1, and the ball from (5, 0, 0) to (5.5, 0.2, 0).
  EXPECT_TRUE(Near(wm().GetObjectSpeed(WorldModel::VO_OUR2), Vector3f(0.1f, 0, 0), kTol));
  EXPECT_TRUE(Near(wm().GetObjectSpeed(WorldModel::VO_BALL), Vector3f(0.5f, 0.2f, 0), kTol));
  EXPECT_TRUE(wm().GetObjectSpeed(WorldModel::VO_FLAG1L) == Vector3f(0, 0, 0));  // not in the snapshot

  // A message without Vision: nothing moved since the snapshot.
  Parse("S(GameState (time 2))");
  EXPECT_TRUE(wm().GetObjectSpeed(WorldModel::VO_BALL) == Vector3f(0, 0, 0));

  // Outside play-on every speed is zero, even for a moving ball.
  Parse("S(GameState (playmode KickIn_Left))" +
        VisionOfFlags(Vector3f(0.1f, 0, 0.5f), TI_LEFT,
                      BallSeen(Vector3f(0.1f, 0, 0.5f), Vector3f(9, 9, 0), TI_LEFT)));
  EXPECT_TRUE(wm().GetObjectSpeed(WorldModel::VO_BALL) == Vector3f(0, 0, 0));
}

TEST_F(PerceptionTest, SnapshotHoldsThePositionsOfTheMessageBefore) {
  const Vector3f me(0, 0, 0.5f);
  Parse("S(GameState (team left) (playmode PlayOn))" +
        VisionOfFlags(me, TI_LEFT, BallSeen(me, Vector3f(4, 0, 0), TI_LEFT)));
  // This message sees no ball, yet the snapshot taken for the next one must still hold it at (4,
  // 0, 0), from the percept kept. The speed is then (4, 1, 0) - (4, 0, 0) = (0, 1, 0).
  Parse("S(GameState (time 1))");
  Parse("S(GameState (time 2))" + VisionOfFlags(me, TI_LEFT, BallSeen(me, Vector3f(4, 1, 0), TI_LEFT)));
  EXPECT_TRUE(Near(wm().GetObjectSpeed(WorldModel::VO_BALL), Vector3f(0, 1, 0), kTol));
}

TEST_F(PerceptionTest, StaleFlagPerceptsAreStillUsed) {
  const Vector3f p(-10, 5, 0);
  Parse("S(GameState (team left))" + VisionOfFlags(p, TI_LEFT));
  // Only the ball is seen here. If old flag percepts were dropped, the estimate would fall back to
  // the centre instead of staying at p.
  Parse("S(Vision (Ball (pol 1 0 0)))");
  EXPECT_TRUE(Near(wm().GetMyPosition(), p, kTol));
}

// --- Remembered positions ----------------------------------------------------
// A position is computed once and remembered. Each case asks for one, changes
// one of its inputs (the own position, without a Vision predicate or through
// new flag percepts alone, or the object's percept) and asks again: the
// answer must be computed afresh from the stored percept.

TEST_F(PerceptionTest, RememberedPositionsFollowEveryChangeOfTheirInputs) {
  const Vector3f me(-10, 5, 0.5f);
  const FieldFlags flags;
  const std::string seen =
      BallSeen(me, Vector3f(2, 1, 0), TI_LEFT) + PlayerSeen(me, Vector3f(-5, 0, 0.4f), TI_LEFT, "Vantrel", 3);
  // Own number 4 leaves mate 3 an ordinary seen player until the last case changes the number to
  // 3.
  const std::string allFlags = "S(GameState (team left) (unum 4))" + VisionOfFlags(me, TI_LEFT, seen);
  // The flags' known positions cancel in the mean, so a new field size moves
  // the estimate by rounding only: still a new position. Two flags seen here.
  const std::string twoFlags = "S(GameState (team left) (unum 4))(Vision (Flag1_l " +
                               Pol(PerceptOf(me, flags.flag1l, TI_LEFT)) + ") (Flag2_r " +
                               Pol(PerceptOf(me, flags.flag2r, TI_LEFT)) + ")" + seen + ")";
  struct Case {
    const char* change;
    std::string before;
    std::string after;
    VO obj;
    bool yAlone = false;  // the own position moves in y alone, x and z stay bit for bit
  };
  const Case cases[] = {
      {"side, without Vision", allFlags, "S(GameState (team right))", WorldModel::VO_BALL},
      {"field size, without Vision", twoFlags, "S(GameState (FieldLength 33.3))", WorldModel::VO_BALL},
      {"flags seen anew, the ball not", allFlags, "S" + VisionOfFlags(Vector3f(3, -2, 0.5f), TI_LEFT),
       WorldModel::VO_BALL},
      // Regression: a check of the own position that looked at x alone
      // passed every other case.
      {"flags seen anew from 2 m aside", allFlags, "S" + VisionOfFlags(Vector3f(-10, 3, 0.5f), TI_LEFT),
       WorldModel::VO_BALL, true},
      {"the ball seen anew from the same place", allFlags,
       "S" + VisionOfFlags(me, TI_LEFT, BallSeen(me, Vector3f(7, -1, 0), TI_LEFT)), WorldModel::VO_BALL},
      {"own number, whose zero percept replaces the mate's", allFlags,
       "S(GameState (unum 3))" + VisionOfFlags(me, TI_LEFT), WorldModel::VO_OUR3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Scene scene;
    WorldModel& wm = scene.wm();
    wm.Parse(c.before);
    // This query is what makes the model remember the position; without it the second query would
    // have nothing outdated to return.
    const Vector3f before = wm.GetObjectPosition(c.obj);
    const Vector3f myBefore = wm.GetMyPosition();
    wm.Parse(c.after);
    const Vector3f after = wm.GetObjectPosition(c.obj);
    if (c.yAlone) {
      const Vector3f myAfter = wm.GetMyPosition();
      // Checks the case itself: if x or z also moved, even by a rounding error, the case would no
      // longer show that y is looked at.
      ASSERT_TRUE(myAfter.x() == myBefore.x() && myAfter.z() == myBefore.z() && myAfter.y() != myBefore.y());
    }
    // The first check shows that the change really moves the object, so an outdated answer cannot
    // pass. The second compares exactly with a position computed directly from the current
    // percept.
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(after == wm.GetPosition(wm.GetVisionSense(c.obj)));
  }
}

// The snapshot takes remembered positions as they are and computes the
// others later from the inputs of their time: either way the same speeds.
TEST_F(PerceptionTest, SpeedsDoNotDependOnWhichPositionsWereAskedFor) {
  const std::string state = "S(GameState (team left) (unum 2) (playmode PlayOn))";
  const Vector3f me1(0, 0, 0.5f);
  // The own position moves between the messages so that a late computation with the wrong inputs
  // shows. Adding the old ball percept to me2 would put the ball at (5.3, -0.1, 0) and give a
  // speed of (0.2, 0.3, 0) instead of (0.5, 0.2, 0).
  const Vector3f me2(0.3f, -0.1f, 0.5f);
  const std::string first = state + VisionOfFlags(me1, TI_LEFT, BallSeen(me1, Vector3f(5, 0, 0), TI_LEFT));
  const std::string second =
      state + VisionOfFlags(me2, TI_LEFT, BallSeen(me2, Vector3f(5.5f, 0.2f, 0), TI_LEFT));
  Scene asked;
  Scene unasked;
  asked.wm().Parse(first);
  unasked.wm().Parse(first);
  // The results are dropped on purpose: asking before the second message is the only difference
  // between the two scenes.
  asked.wm().GetObjectPosition(WorldModel::VO_BALL);
  asked.wm().GetObjectPosition(WorldModel::VO_OUR2);
  asked.wm().Parse(second);
  unasked.wm().Parse(second);
  for (VO obj : {WorldModel::VO_BALL, WorldModel::VO_OUR2}) {
    SCOPED_TRACE(obj);
    const Vector3f speed = asked.wm().GetObjectSpeed(obj);
    // Exact equality is required here, since both ways must do the same arithmetic on the same
    // inputs. The tolerance below is only for the comparison with the ideal speed.
    EXPECT_TRUE(speed == unasked.wm().GetObjectSpeed(obj));
    EXPECT_TRUE(Near(speed, obj == WorldModel::VO_BALL ? Vector3f(0.5f, 0.2f, 0) : me2 - me1, kTol));
  }
}

}  // namespace
