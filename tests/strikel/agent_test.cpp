// The agent's core: what happens to one message, and the loop over the link.
#include "agent.h"

#include <gtest/gtest.h>

#include <boost/pointer_cast.hpp>
#include <string>
#include <vector>

#include "soccer.h"
#include "support/scene.h"

namespace {

using strikel_test::Scene;
using Frames = std::vector<std::string>;

const char kEcho[] = "Msg von Server an Spieler: ";

// D is answered with I, K with D, and S with a turn that ends in D. Other first bytes, the
// lower-case "d" and a byte above ASCII included, get no answer but an extra console line. The
// expected echo is cut by c_str() at the first NUL, as the agent cuts it, so in the last case unum
// 4 is never seen.
TEST(AgentTest, EveryMessageIsEchoedParsedAndDispatchedByItsFirstByte) {
  struct Case {
    std::string message;
    Frames frames;
    std::string unknownLine;  // empty for the kinds the agent knows
  };
  const Case cases[] = {
      {"D(GameState (unum 3))", {"I"}, ""},
      {"K(GameState (unum 3))", {"D"}, ""},
      {"S(GameState (unum 3))", {"A(create)", "D"}, ""},
      {"d(GameState (unum 3))", {}, "received unknown data: d(GameState (unum 3))\n"},
      {"(GameState (unum 3))", {}, "received unknown data: (GameState (unum 3))\n"},
      {"\xff(GameState (unum 3))", {}, "received unknown data: \xff(GameState (unum 3))\n"},
      {std::string("S(GameState (unum 3))") + '\0' + "(GameState (unum 4))", {"A(create)", "D"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh scene for each case, since A(create) is the answer to the first S only.
    Scene scene;
    EXPECT_EQ(scene.Handle(c.message), c.frames);
    EXPECT_EQ(scene.TakeConsole(), kEcho + std::string(c.message.c_str()) + "\n" + c.unknownLine);
    EXPECT_EQ(scene.wm().GetTeamUnum(), 3) << "every message is parsed, up to its first NUL";
  }
}

TEST(AgentTest, EmptyMessageIsUnknownData) {
  Scene scene;
  EXPECT_EQ(scene.Handle(""), Frames{});
  EXPECT_EQ(scene.TakeConsole(), std::string(kEcho) + "\nreceived unknown data: \n");
}

// Sends two commands and looks at the link's output between them.
class ProbeSoccer : public Soccer {
 public:
  void Behave() override {
    Say("one");
    // Reads the pipe between the two commands; a frame sent at once by the first Say would be
    // found here.
    sentDuringTurn = strikel_test::ReadFrames(readEnd);
    Say("two");
  }
  int readEnd = -1;
  // Starts with a value that no turn leaves behind, so the comparison with an empty list also
  // proves that Behave ran.
  Frames sentDuringTurn{"not called"};
};

TEST(AgentTest, RepliesLeaveTogetherOnceTheMessageIsHandled) {
  Scene scene;
  boost::shared_ptr<ProbeSoccer> probe(new ProbeSoccer);
  ASSERT_TRUE(scene.AddBehavior(probe, "/sys/Probe"));
  probe->readEnd = scene.out().read;
  // Uses up the six start-up turns on the probe directly, so that the message below reaches
  // Behave; the next line discards the frames they sent.
  for (int i = 0; i < 6; ++i) probe->Think();
  strikel_test::ReadFrames(scene.out().read);

  // A second agent shares the scene's link and world model but has the probe as its behaviour.
  AgentNodes nodes;
  nodes.comm = boost::dynamic_pointer_cast<CommServer>(scene.core()->Get("/sys/CommServer"));
  nodes.wm = boost::dynamic_pointer_cast<WorldModel>(scene.core()->Get("/sys/WorldModel"));
  nodes.behave = probe;
  StreamConsole quiet(nullptr);
  Agent agent(nodes, quiet);
  agent.Handle("S(GameState (time 1))");
  EXPECT_EQ(probe->sentDuringTurn, Frames{});
  EXPECT_EQ(strikel_test::ReadFrames(scene.out().read), (Frames{"A(say one)", "A(say two)", "D"}));

  // Between messages nothing is held.
  probe->Say("three");
  EXPECT_EQ(strikel_test::ReadFrames(scene.out().read), Frames{"A(say three)"});
}

TEST(AgentTest, HandlesTheLinksMessagesUntilItEnds) {
  Scene scene;
  strikel_test::WriteMessage(scene.in().write, "K");
  strikel_test::WriteMessage(scene.in().write, "x");
  strikel_test::WriteMessage(scene.in().write, "D");
  // The three messages already wait in the pipe. Closing the write end gives the fourth HandleNext
  // an end of input to find.
  scene.in().CloseWrite();

  EXPECT_TRUE(scene.agent().HandleNext());
  // Unknown data does not end the loop: "x" still counts as handled, and only its missing frame
  // sets it apart.
  EXPECT_TRUE(scene.agent().HandleNext());
  EXPECT_TRUE(scene.agent().HandleNext());
  EXPECT_FALSE(scene.agent().HandleNext());
  EXPECT_EQ(strikel_test::ReadFrames(scene.out().read), (Frames{"D", "I"}));
  EXPECT_EQ(scene.TakeConsole(),
            std::string(kEcho) + "K\n" + kEcho + "x\nreceived unknown data: x\n" + kEcho + "D\n");
  EXPECT_NE(scene.TakeLog().find("CommServer::GetInput: fell out of for loop\n"), std::string::npos);
}

}  // namespace
