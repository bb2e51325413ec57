// The fake agent plays the protocol as the real one does, so that the match
// tests can stand it in for the real agent.
#include <gtest/gtest.h>

#include "launch/agent_process.h"

namespace matchsim {
namespace {

using launch::AgentProcess;

class FakeAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    launch::Options options;
    options.program = FAKE_AGENT;
    options.args = {"--teamname", "Vantrel", "--unum", "7"};
    options.environment = {{"FAKE_AGENT", ""}};
    std::string error;
    ASSERT_TRUE(agent.Start(options, &error)) << error;
  }

  // Sends a message and collects the frames up to `last` (or the first failure).
  std::string Turn(const std::string& message, const std::string& last) {
    const launch::Deadline deadline = launch::DeadlineIn(5.0);
    if (agent.Send(message, deadline) != AgentProcess::Result::kOk) return "<send failed>";
    std::string frames;
    std::string body;
    for (;;) {
      if (agent.Receive(&body, deadline) != AgentProcess::Result::kOk) return frames + "<failed>";
      frames += "[" + body + "]";
      if (body == last) return frames;
    }
  }

  AgentProcess agent;
};

TEST_F(FakeAgentTest, CreatesAtItsFirstSensationAndInitialisesAtItsSixth) {
  EXPECT_EQ(Turn("D", "I"), "[I]");
  EXPECT_EQ(Turn("S(GameState (time 0) (playmode BeforeKickOff))", "D"), "[A(create)][D]");
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(Turn("S(GameState (time 0) (playmode BeforeKickOff))", "D"), "[D]");
  EXPECT_EQ(Turn("S(GameState (time 0) (playmode BeforeKickOff))", "D"),
            "[A(init (unum 7) (teamname Vantrel))][D]");
  EXPECT_EQ(Turn("S(GameState (time 0) (playmode BeforeKickOff) (unum 7) (team left))", "D"),
            "[A(beam  -10 -6  0)\n][D]");
}

}  // namespace
}  // namespace matchsim
