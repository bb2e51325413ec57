/*
 * Runs a real child process, the fake agent, through AgentProcess and checks the link, the log and
 * the way the child ends. A test picks the fake's behaviour with Start, which sets FAKE_AGENT
 * before the child is started; Turn then plays one exchange and folds the frames or the failure
 * into one string to compare. The waits carry deadlines, so that a stuck child fails its test
 * instead of stalling the run.
 */
#include "agent_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace matchsim {
namespace {

// Talks to the fake agent program through an AgentProcess, the fake's
// behaviour chosen through its environment.
class AgentProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/matchsim_agent_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    logPath = dir + "/agent.log";
    // setenv lasts as long as the test process, so a mode left by an earlier test has to go.
    unsetenv("FAKE_AGENT");
  }
  void TearDown() override {
    // Runs after every test, so Kill has to cope with an agent already reaped or never started.
    agent.Kill();
    unlink(logPath.c_str());
    rmdir(dir.c_str());
  }

  void Start(const char* mode = nullptr) {
    if (mode != nullptr) setenv("FAKE_AGENT", mode, 1);
    std::string error;
    ASSERT_TRUE(agent.Start(FAKE_AGENT, {"--teamname", "Vantrel", "--unum", "7"}, logPath, &error)) << error;
  }
  // Sends a message and collects the frames up to `last` (or the first failure).
  std::string Turn(const std::string& message, const std::string& last, double seconds = 5.0) {
    // One deadline covers the send and all the receives, so a run of many frames cannot stretch
    // the wait.
    const Deadline deadline = DeadlineIn(seconds);
    if (agent.Send(message, deadline) != AgentProcess::Result::kOk) return "<send failed>";
    std::string frames;
    std::string body;
    for (;;) {
      const AgentProcess::Result r = agent.Receive(&body, deadline);
      if (r == AgentProcess::Result::kTimeout) return frames + "<timeout>";
      if (r == AgentProcess::Result::kClosed) return frames + "<closed>";
      if (r == AgentProcess::Result::kBroken) return frames + "<broken>";
      if (r != AgentProcess::Result::kOk) return frames + "<other>";
      frames += "[" + body + "]";
      if (body == last) return frames;
    }
  }
  std::string Log() const {
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Signal 0 only asks whether the process exists. A zombie still does, so ESRCH shows that it was
  // reaped as well.
  static bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

  std::string dir;
  std::string logPath;
  AgentProcess agent;
};

TEST_F(AgentProcessTest, AgentSeesOnlyItsFiveDescriptorsAndLogsBothStreams) {
  Start();
  EXPECT_EQ(Turn("D", "I"), "[I]");
  agent.CloseInput();
  agent.Reap(DeadlineIn(5.0));
  const std::string log = Log();
  // The newline straight after the 4 is what rules out a further descriptor leaked by the parent.
  EXPECT_NE(log.find("fake agent Vantrel 7\nfds: 0 1 2 3 4\n"), std::string::npos) << log;
  EXPECT_NE(log.find("fake agent Vantrel 7: standard error\n"), std::string::npos) << log;
}

TEST_F(AgentProcessTest, AgentCreatesAtItsFirstSensationAndInitialisesAtItsSixth) {
  Start();
  EXPECT_EQ(Turn("D", "I"), "[I]");
  EXPECT_EQ(Turn("S(GameState (time 0) (playmode BeforeKickOff))", "D"), "[A(create)][D]");
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(Turn("S(GameState (time 0) (playmode BeforeKickOff))", "D"), "[D]");
  EXPECT_EQ(Turn("S(GameState (time 0) (playmode BeforeKickOff))", "D"),
            "[A(init (unum 7) (teamname Vantrel))][D]");
  // The seventh sensation is the first the fake plays on. For number 7, (7 - 1) % 5 = 1 gives x =
  // -6 - 4 and y = -12 + 6. No drive follows, since 0 0 is no change.
  EXPECT_EQ(Turn("S(GameState (time 0) (playmode BeforeKickOff) (unum 7) (team left))", "D"),
            "[A(beam  -10 -6  0)\n][D]");
}

TEST_F(AgentProcessTest, EndOfInputLetsTheAgentExitCleanly) {
  Start();
  const pid_t pid = agent.pid();
  agent.CloseInput();
  agent.Reap(DeadlineIn(5.0));
  EXPECT_FALSE(agent.running());
  ASSERT_TRUE(WIFEXITED(agent.waitStatus()));
  EXPECT_EQ(WEXITSTATUS(agent.waitStatus()), 0);
  EXPECT_TRUE(Gone(pid));
  EXPECT_NE(Log().find("end of input"), std::string::npos);
}

TEST_F(AgentProcessTest, DyingAgentClosesTheLinkAndIsReaped) {
  Start("die@1");
  EXPECT_EQ(Turn("S(GameState (time 0))", "D"), "<closed>");
  agent.Reap(DeadlineIn(5.0));
  ASSERT_TRUE(WIFEXITED(agent.waitStatus()));
  EXPECT_EQ(WEXITSTATUS(agent.waitStatus()), 3);
  EXPECT_EQ(agent.Send("S", DeadlineIn(1.0)), AgentProcess::Result::kClosed);
}

TEST_F(AgentProcessTest, HangingAgentTimesOutAndIsKilledWithoutAZombie) {
  Start("hang@1");
  const pid_t pid = agent.pid();
  EXPECT_EQ(Turn("S(GameState (time 0))", "D", 0.3), "<timeout>");
  agent.Kill();
  EXPECT_FALSE(agent.running());
  ASSERT_TRUE(WIFSIGNALED(agent.waitStatus()));
  EXPECT_EQ(WTERMSIG(agent.waitStatus()), SIGKILL);
  EXPECT_TRUE(Gone(pid));
}

TEST_F(AgentProcessTest, ReapKillsAnAgentThatIgnoresEndOfInput) {
  Start("hang@1");
  EXPECT_EQ(Turn("S(GameState (time 0))", "D", 0.3), "<timeout>");
  // The fake sits in pause() and reads no more, so the closed input goes unnoticed and Reap has to
  // kill it once 0.2 s are up.
  agent.CloseInput();
  agent.Reap(DeadlineIn(0.2));
  ASSERT_TRUE(WIFSIGNALED(agent.waitStatus()));
}

TEST_F(AgentProcessTest, AbsurdFrameLengthIsABrokenLink) {
  Start("garbage@1");
  // The bad header goes out before the fake's create, so no frame comes ahead of the break.
  EXPECT_EQ(Turn("S(GameState (time 0))", "D"), "<broken>");
}

TEST_F(AgentProcessTest, BigMessagesGetThroughWhileTheAgentReads) {
  Start();
  // Far more than a pipe holds at once; the fake echoes it into its log.
  const std::string big = "S" + std::string(60000, 'x');
  EXPECT_EQ(Turn(big, "D"), "[A(create)][D]");
}

TEST_F(AgentProcessTest, ProgramThatCannotRunIsRefusedWithTheReason) {
  std::string error;
  EXPECT_FALSE(agent.Start("/nonexistent/agent", {}, logPath, &error));
  EXPECT_EQ(error, "cannot run /nonexistent/agent: No such file or directory");
  EXPECT_FALSE(agent.running());
}

}  // namespace
}  // namespace matchsim
