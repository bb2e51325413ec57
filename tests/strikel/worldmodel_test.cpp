/*
 * Feeds S-expression text straight to WorldModel::Parse and reads the result back through the
 * getters, so parsing and the built-in tables are checked without the agent's message loop. Most
 * tests get their model from a Scene, whose TakeLog shows which words the tables did not know. The
 * last one builds a bare model on a root without Moraq, to see what is left when no parser can be
 * created.
 */
#include "worldmodel.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kelvane/kelvane.h"
#include "kelvane/logserver.h"
#include "support/scene.h"

namespace {

using strikel_test::Scene;
using tesk::Vector3f;

TEST(WorldModelState, StartValuesBeforeAnyPercept) {
  Scene scene;
  WorldModel& wm = scene.wm();
  EXPECT_EQ(wm.GetTeamUnum(), 0);
  // The scene's default number 7 does not show here: the model keeps 0 until a GameState brings a
  // unum, and 9 + 0 gives 9.
  EXPECT_EQ(wm.GetMyObject(), 9);
  EXPECT_EQ(wm.GetMyTeam(), TI_NONE);
  EXPECT_EQ(wm.GetPlayMode(), PM_BeforeKickOff);
  EXPECT_EQ(wm.GetFieldLength(), 105.0f);
  EXPECT_EQ(wm.GetFieldWidth(), 68.0f);
  EXPECT_EQ(wm.GetGoalWidth(), 7.32f);
  EXPECT_FLOAT_EQ(wm.GetMinimalKickDistance(), 0.371f);
  EXPECT_TRUE(wm.GetMyPosition() == Vector3f(0, 0, 0));
  EXPECT_EQ(wm.GetTeamName(), "Vantrel");
  EXPECT_EQ(wm.GetOppTeamName(), "");
}

TEST(WorldModelState, OwnObjectFollowsTheUniformNumber) {
  Scene scene;
  // One scene serves all three numbers, so each message must replace the number before it.
  for (unsigned unum : {1u, 7u, 11u}) {
    scene.wm().Parse("S(GameState (unum " + std::to_string(unum) + "))");
    EXPECT_EQ(scene.wm().GetMyObject(), static_cast<int>(9 + unum));
  }
  // These pin the constants that the offset relies on: 9 + 1 is VO_OUR1 and 9 + 11 is VO_OUR11.
  // Opponents start at 22, so their offset is 21, not 20.
  EXPECT_EQ(WorldModel::VO_OUR1, 10);
  EXPECT_EQ(WorldModel::VO_OUR11, 20);
  EXPECT_EQ(WorldModel::VO_OPP1, 22);
  EXPECT_EQ(WorldModel::VO_OPP11, 32);
}

TEST(WorldModelState, HugeUniformNumberDoesNotOverflow) {
  Scene scene;
  // The number is 2^32 - 1, so adding 9 in 32-bit unsigned arithmetic gives 2^32 + 8, which wraps
  // to 8.
  scene.wm().Parse("S(GameState (unum 4294967295))");
  EXPECT_EQ(scene.wm().GetMyObject(), 8);  // wraps like the unsigned number it is
}

TEST(WorldModelState, FormationsHoldTheKickOffAndPlayOnLineUps) {
  Scene scene;
  const WorldModel& wm = scene.wm();
  // Rows are x and y by uniform number. Row 0 is only a filler, so that the loop can index with
  // the number itself.
  const float kickOff[12][2] = {{0, 0},  {-50, 0}, {-16, 16}, {-17, 5}, {-17, -5}, {-16, -16},
                                {-8, 0}, {-5, 10}, {-5, -10}, {-2, 0},  {-1, 22},  {-1, -22}};
  for (int unum = 1; unum <= 11; ++unum) {
    SCOPED_TRACE(unum);
    EXPECT_TRUE(wm.GetFormation(1).players[unum].homePos == Vector3f(kickOff[unum][0], kickOff[unum][1], 0));
  }
  const WorldModel::PlayerData& nine = wm.GetFormation(3).players[9];
  EXPECT_TRUE(nine.homePos == Vector3f(15, 5, 0));
  EXPECT_TRUE(nine.attraction == Vector3f(0.6f, 0.2f, 0));
  EXPECT_EQ(nine.minX, -2.0f);
  EXPECT_EQ(nine.maxX, 45.0f);
  EXPECT_FALSE(nine.behindBall);
  EXPECT_TRUE(wm.GetFormation(3).players[2].behindBall);
  EXPECT_EQ(wm.GetFormation(3).players[2].minX, -50.5f);
}

TEST(WorldModelState, EntryZeroAndFormationZeroAreNeverSet) {
  Scene scene;
  for (unsigned f = 0; f < 7; ++f) {
    EXPECT_FALSE(scene.wm().GetFormation(f).players[0].isSet) << f;
  }
  for (int unum = 0; unum < 12; ++unum) {
    EXPECT_FALSE(scene.wm().GetFormation(0).players[unum].isSet) << unum;
  }
  // Shows that the last slot of the last formation is filled, so the false results above do not
  // come from tables that are empty throughout.
  EXPECT_TRUE(scene.wm().GetFormation(6).players[11].isSet);
  EXPECT_FALSE(scene.wm().GetFormation(99).players[1].isSet);  // out of range gives formation 0
}

// The name tables, checked through parsing: a known play-mode word sets the
// mode, anything else leaves it and logs the word.
TEST(WorldModelState, PlayModeWordsAreExactAndCaseSensitive) {
  struct Case {
    const char* word;
    int expected;
  };
  const Case cases[] = {
      {"BeforeKickOff", 0}, {"KickOff_Left", 1}, {"KickOff_Right", 2}, {"PlayOn", 3},      {"KickIn_Left", 4},
      {"KickIn_Right", 5},  {"GameOver", 12},    {"Goal_Left", 13},    {"Goal_Right", 14},
  };
  Scene scene;
  for (const Case& c : cases) {
    // Resets the mode to 3 before each word; a word that failed to parse would otherwise leave the
    // previous case's mode behind.
    scene.wm().Parse("S(GameState (playmode PlayOn))");
    scene.wm().Parse(std::string("S(GameState (playmode ") + c.word + "))");
    EXPECT_EQ(scene.wm().GetPlayMode(), c.expected) << c.word;
  }
  // Drops what the loop logged, so the search below sees only the rejected word.
  scene.TakeLog();
  scene.wm().Parse("S(GameState (playmode playon))");
  // The mode is still the one set by the last entry of the case list, so this expectation depends
  // on that list's order.
  EXPECT_EQ(scene.wm().GetPlayMode(), PM_Goal_Right);
  EXPECT_NE(scene.TakeLog().find("ERROR: (WorldModel) could not parse playmode playon\n"), std::string::npos);
}

TEST(WorldModelState, SettingUpTheTablesTwiceKeepsExactlyTheirEntries) {
  Scene scene;
  // The scene's model has its tables already, as the other tests parse without these calls. This
  // is therefore a second fill, which must neither lose nor add entries.
  scene.wm().SetupGameStateMap();
  scene.wm().SetupVisionObjectMap();
  scene.wm().Parse("S(GameState (playmode KickIn_Right))");
  EXPECT_EQ(scene.wm().GetPlayMode(), PM_KickIn_Right);
  scene.TakeLog();
  // Our0 lies just below the first own player and ball differs from Ball only in case, so both
  // must be reported while Ball must not.
  scene.wm().Parse("S(Vision (Our0 (pol 1 0 0)) (Ball (pol 1 0 0)) (ball (pol 1 0 0)))");
  const std::string log = scene.TakeLog();
  EXPECT_NE(log.find("cant find in mVisionObjectMap: Our0\n"), std::string::npos);
  EXPECT_NE(log.find("cant find in mVisionObjectMap: ball\n"), std::string::npos);
  EXPECT_EQ(log.find("cant find in mVisionObjectMap: Ball\n"), std::string::npos);
}

TEST(WorldModelState, WithoutAParserClassConstructionFailsAndParsingChangesNothing) {
  kelvane::Kelvane root(".vornhal-test");  // no Moraq root: "SexpParser" is unknown
  std::ostringstream log;
  root.GetCore()->GetLogServer()->AddStream(&log, kelvane::LogServer::eError);
  boost::shared_ptr<WorldModel> wm(new WorldModel);
  wm->Construct(root.GetCore(), boost::shared_ptr<kelvane::Class>());
  EXPECT_FALSE(wm->ConstructInternal());
  // Text still buffered in the log server would be absent from log.str() without this flush.
  root.GetCore()->GetLogServer()->flush();
  EXPECT_NE(log.str().find("ERROR: (WorldModel) create sexpparser parser instance\n."), std::string::npos);

  // With a working parser this message would change all three values, so start values afterwards
  // show that nothing was applied.
  wm->Parse("S(GameState (team right) (playmode PlayOn) (unum 3))");
  EXPECT_EQ(wm->GetMyTeam(), TI_NONE);
  EXPECT_EQ(wm->GetTeamUnum(), 0);
  // The stream is declared after root and so destroyed before it; the server must let go of its
  // pointer first.
  root.GetCore()->GetLogServer()->RemoveStream(&log);
}

}  // namespace
