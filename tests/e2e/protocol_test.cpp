// The built agent playing the protocol: every frame byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <thread>

#include "quorvin/frame.h"
#include "strikel_process.h"

namespace {

using strikel_test::StrikelProcess;
using Frames = std::vector<std::string>;

StrikelProcess::Options AgentOptions() {
  StrikelProcess::Options options;
  options.args = {"--teamname", "Vantrel", "--unum", "6"};
  return options;
}

class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() : agent_(AgentOptions()) {}

  Frames Exchange(const std::string& message) {
    agent_.Send(message);
    return agent_.Reply();
  }
  /// The agent's first six sensations: create, four empty turns, init.
  void StartUp() {
    ASSERT_EQ(Exchange("S(GameState (time 0))"), (Frames{"A(create)", "D"}));
    for (int i = 1; i < 5; ++i) ASSERT_EQ(Exchange("S(GameState (time 0))"), Frames{"D"});
    ASSERT_EQ(Exchange("S(GameState (time 0))"), (Frames{"A(init (unum 6) (teamname Vantrel))", "D"}));
  }

  StrikelProcess agent_;
};

TEST_F(ProtocolTest, InitAndThinkTimeAreAnswered) {
  EXPECT_EQ(Exchange("D"), Frames{"I"});
  EXPECT_EQ(Exchange("K"), Frames{"D"});
  EXPECT_EQ(Exchange("D(GameState (time 0))"), Frames{"I"});
  EXPECT_EQ(agent_.Finish(), 0);
}

TEST_F(ProtocolTest, SensationsCreateAndInitialiseTheBody) {
  StartUp();
  // Side unknown: no action, only "D".
  EXPECT_EQ(Exchange("S(GameState (time 1))"), Frames{"D"});
  EXPECT_EQ(agent_.Finish(), 0);
}

TEST_F(ProtocolTest, UnknownKindsAreEchoedLoggedAndSkipped) {
  agent_.Send("dlower");
  agent_.Send("X(GameState (playmode PlayOn))");
  EXPECT_EQ(Exchange("K"), Frames{"D"});  // nothing came before the "D"
  EXPECT_EQ(agent_.Finish(), 0);
  EXPECT_EQ(agent_.Stdout(),
            "setting teamname to Vantrel\n"
            "setting uniform number to 6\n"
            "Strikel started\n"
            "Msg von Server an Spieler: dlower\n"
            "received unknown data: dlower\n"
            "Msg von Server an Spieler: X(GameState (playmode PlayOn))\n"
            "received unknown data: X(GameState (playmode PlayOn))\n"
            "Msg von Server an Spieler: K\n");
}

// The echo on a file outlasts the buffer many times over: every message and
// every log line is there whole and in order once the agent has ended.
TEST_F(ProtocolTest, EchoLongerThanItsBufferIsWrittenWholeAndInOrder) {
  std::string expected =
      "setting teamname to Vantrel\n"
      "setting uniform number to 6\n"
      "Strikel started\n";
  for (int i = 0; i < 60; ++i) {
    const std::string think = "K" + std::string(1000, static_cast<char>('a' + i % 26));
    EXPECT_EQ(Exchange(think), Frames{"D"});
    expected += "Msg von Server an Spieler: " + think + "\n";
    if (i % 7 == 0) {
      const std::string odd = "x" + std::to_string(i);
      agent_.Send(odd);
      expected += "Msg von Server an Spieler: " + odd + "\nreceived unknown data: " + odd + "\n";
    }
  }
  EXPECT_EQ(agent_.Finish(), 0);
  EXPECT_EQ(agent_.Stdout(), expected);
}

TEST_F(ProtocolTest, BeamsToItsLineUpPositionOnEverySensationBeforeKickOff) {
  StartUp();
  const std::string state = "S(GameState (team right) (unum 6) (playmode BeforeKickOff))";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Exchange(state), (Frames{"A(beam  -8 0  0)\n", "D"}));
  }
  EXPECT_EQ(agent_.Finish(), 0);
}

TEST_F(ProtocolTest, OtherSideSetPlaysSendAZeroDriveOnlyAfterAMove) {
  StartUp();
  EXPECT_EQ(Exchange("S(GameState (team left) (unum 6) (playmode KickOff_Right))"), Frames{"D"});
  EXPECT_EQ(Exchange("S(GameState (playmode KickIn_Right))"), Frames{"D"});
  // In play, with the ball far ahead and nobody else seen, the agent moves.
  const std::string ball = "(Vision (Ball (pol 20 0 0)))";
  Exchange("S(GameState (playmode PlayOn))" + ball);
  const Frames moving = Exchange("S(GameState (playmode PlayOn))" + ball);
  ASSERT_EQ(moving.size(), 2u);
  EXPECT_EQ(moving[0].substr(0, 8), "A(drive ");
  EXPECT_EQ(Exchange("S(GameState (playmode KickOff_Right))"), (Frames{"A(drive 0 0  0)", "D"}));
  EXPECT_EQ(Exchange("S(GameState (playmode KickIn_Right))"), Frames{"D"});
  EXPECT_EQ(agent_.Finish(), 0);
}

// With standard output on /dev/null the agent skips its echo; everything it
// sends stays the same, the lines it logs included.
TEST(ProtocolEndTest, StandardOutputOnDevNullChangesNoFrame) {
  const std::string messages[] = {
      "S(GameState (time 0))",
      "S(GameState (time 0))",
      "S(GameState (time 0))",
      "S(GameState (time 0))",
      "S(GameState (time 0))",
      "S(GameState (time 0))",
      "S(GameState (team left) (unum 6) (playmode BeforeKickOff))",
      "S(GameState (playmode PlayOn))(Vision (Ball (pol 20 0 0)))",
      "S(GameState (playmode PlayOn))(Vision (Ball (pol 0.3 -20 -10)) (Player (team Kordane) (id 4) (pol 3 "
      "10 0)))",
      "X(unknown)",
      "K",
      "D",
  };
  Frames seen[2];
  for (int i = 0; i < 2; ++i) {
    StrikelProcess::Options options = AgentOptions();
    options.stdoutToNull = i == 1;
    StrikelProcess agent(options);
    for (const std::string& message : messages) {
      agent.Send(message);
      if (message[0] == 'X') continue;  // answered by nothing
      const Frames reply = agent.Reply();
      seen[i].insert(seen[i].end(), reply.begin(), reply.end());
    }
    EXPECT_EQ(agent.Finish(), 0);
  }
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_GT(seen[0].size(), std::size(messages));  // beam, drive, kick or the like came too
}

// Input that ends inside a frame, in its prefix or in its body, ends the
// agent as any end of input does, with nothing more handled.
TEST(ProtocolEndTest, InputEndingInsideAFrameEndsTheAgentWithStatusZero) {
  const std::string frame = quorvin::EncodeFrame("S(GameState (time 1))");
  // Inside the prefix, just after it, inside the body.
  for (const size_t cut : {size_t{2}, size_t{4}, size_t{9}}) {
    SCOPED_TRACE(cut);
    StrikelProcess agent(AgentOptions());
    agent.Send("K");
    ASSERT_EQ(agent.Reply(), Frames{"D"});
    agent.SendBytes(frame.substr(0, cut));
    EXPECT_EQ(agent.Finish(), 0);
    EXPECT_EQ(agent.Remaining(), Frames{});
    const std::string out = agent.Stdout();
    EXPECT_EQ(out.substr(out.find("Msg von Server")), "Msg von Server an Spieler: K\n");
  }
}

// A frame that comes a byte at a time, in more pieces than the link makes
// attempts to read a message, is answered like any other.
TEST_F(ProtocolTest, FrameArrivingByteByByteIsAnswered) {
  StartUp();
  std::string message = "S(GameState (team right) (unum 6) (playmode BeforeKickOff))";
  while (message.size() < 300) message += "(Vision (Ball (pol 8.5 3.25 -2.5)))";
  const std::string frame = quorvin::EncodeFrame(message);
  for (char byte : frame) {
    agent_.SendBytes(std::string(1, byte));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(agent_.Reply(), (Frames{"A(beam  -8 0  0)\n", "D"}));
  EXPECT_EQ(Exchange("K"), Frames{"D"});
  EXPECT_EQ(agent_.Finish(), 0);
}

// Longer than the link's first buffer (8 KiB): the link makes room for it.
TEST_F(ProtocolTest, LongSensationIsAnsweredLikeAnyOther) {
  StartUp();
  const std::string state = "S(GameState (team right) (unum 6) (playmode BeforeKickOff))";
  std::string message = state;
  while (message.size() < 20000) {
    message +=
        "(Vision (Flag1_l (pol 40.1 -30.2 -1.1)) (Flag2_l (pol 40.3 30.4 -1.2)) (Flag1_r (pol 70.5 -20.6 "
        "-0.7))"
        " (Flag2_r (pol 70.7 20.8 -0.8)) (Ball (pol 8.5 3.25 -2.5)))";
  }
  EXPECT_EQ(Exchange(message), (Frames{"A(beam  -8 0  0)\n", "D"}));
  EXPECT_EQ(Exchange(state), (Frames{"A(beam  -8 0  0)\n", "D"}));
  EXPECT_EQ(agent_.Finish(), 0);
  EXPECT_NE(agent_.Stdout().find("Msg von Server an Spieler: " + message + "\n"), std::string::npos);
}

TEST_F(ProtocolTest, MessageAboveTheLimitEndsTheAgentCleanlySayingWhy) {
  StartUp();
  agent_.Send("S" + std::string(1 << 20, ' '));  // one byte more than a message may have
  EXPECT_EQ(agent_.Finish(), 0);
  EXPECT_NE(agent_.Stderr().find("ERROR: (CommServer) a message of 1048577 bytes is longer than the 1048576 "
                                 "bytes a message may have; the link gives up\n"),
            std::string::npos)
      << agent_.Stderr();
}

TEST_F(ProtocolTest, HostileMessagesAreSurvived) {
  StartUp();
  const std::string hostile[] = {
      "S" + std::string(8000, '('),
      "S" + std::string(4000, ')'),
      "S(GameState (unum 99999999999999999999) (time nan) (FieldLength 1e39) (team))",
      "S(Vision (Ball (pol inf -inf nan)) (Player (team) (id) (pol)) (mypos 1e38 -1e38 3e38))",
      "S(GameState (playmode PlayOn) (team left) (unum 4) (FieldLength 3e38) (AgentRadius -5))"
      "(Vision (Ball (pol 3e38 45 45)) (Flag1_l (pol 3e38 1 1)))",
      std::string("S\0\xff\xfe(GameState", 13),
  };
  for (const std::string& message : hostile) {
    const Frames reply = Exchange(message);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.back(), "D") << message.substr(0, 60);
    for (const std::string& frame : reply) {
      EXPECT_EQ(frame.find("nan"), std::string::npos) << frame;
      EXPECT_EQ(frame.find("inf"), std::string::npos) << frame;
    }
  }
  EXPECT_EQ(agent_.Finish(), 0);
}

}  // namespace
