/*
 * Runs LinkRing over real children: a test queues messages with Enqueue, lets one Exchange call
 * send them and collect answers, then asks each child what is left to do. A result of kOk does not
 * mean that every message went out or was answered, so the tests check sending() or
 * HasBufferedInput() and finish with Flush and Receive. Where the ring is not usable, they are
 * skipped.
 */
#include "launch/link_ring.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

namespace launch {
namespace {

// A set of test children (tests/test_child.cpp), each started with its own
// arguments.
class LinkRingTest : public ::testing::Test {
 protected:
  // The reference stays valid while more children are started: the vector may move its pointers,
  // but not the objects they own.
  AgentProcess& Start(std::vector<std::string> args, uint32_t maxReceiveBody = kMaxReceiveBody) {
    children.push_back(std::make_unique<AgentProcess>());
    Options options;
    options.program = TEST_CHILD;
    options.args = std::move(args);
    options.maxReceiveBody = maxReceiveBody;
    std::string error;
    EXPECT_TRUE(children.back()->Start(options, &error)) << error;
    return *children.back();
  }
  std::vector<AgentProcess*> All() const {
    std::vector<AgentProcess*> all;
    for (const auto& child : children) all.push_back(child.get());
    return all;
  }

  std::vector<std::unique_ptr<AgentProcess>> children;
};

TEST_F(LinkRingTest, EveryAnswerIsReadAndWhatIsLeftIsFoundByFlushAndReceive) {
  LinkRing ring(4);
  if (!ring.usable()) GTEST_SKIP() << "this kernel gives no io_uring";
  AgentProcess& first = Start({"echo"});
  AgentProcess& second = Start({"echo"});
  AgentProcess& silent = Start({"hang"});
  AgentProcess& gone = Start({"exit", "0"});
  // Ended, with every descriptor closed, but not reaped yet.
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(gone.pid()), &ended, WEXITED | WNOWAIT), 0);
  std::string body;
  // Many turns through the same ring: nothing of one is left in the next.
  for (int turn = 0; turn < 50; ++turn) {
    SCOPED_TRACE(turn);
    const std::string message = "S(time " + std::to_string(turn) + ")";
    for (AgentProcess* child : All()) child->Enqueue(message);
    const std::vector<AgentProcess*> these =
        turn == 0 ? All() : std::vector<AgentProcess*>{&first, &second};  // the others once
    // In turn 0 one child never answers, so the short deadline bounds the wait, and the result is
    // still kOk. Later turns include only children that echo.
    EXPECT_EQ(ring.Exchange(these, DeadlineIn(turn == 0 ? 0.3 : 5.0)), AgentProcess::Result::kOk);
    for (AgentProcess* child : {&first, &second}) {
      EXPECT_FALSE(child->sending());
      EXPECT_TRUE(child->HasBufferedInput());  // read here, not by Receive
      // The deadline is already due, so Receive cannot wait for an answer and has to use what
      // Exchange has read.
      ASSERT_EQ(child->Receive(&body, Clock::now()), AgentProcess::Result::kOk);
      EXPECT_EQ(body, message);
    }
    if (turn == 0) {
      EXPECT_FALSE(silent.sending());  // it has its message, unread
      EXPECT_EQ(silent.Receive(&body, Clock::now()), AgentProcess::Result::kTimeout);
      EXPECT_TRUE(gone.sending());
      // The ring leaves the message to the dead child queued; only Flush reports that the link is
      // closed.
      EXPECT_EQ(gone.Flush(DeadlineIn(5.0)), AgentProcess::Result::kClosed);
    }
  }
}

TEST_F(LinkRingTest, MessageLongerThanThePipeIsLeftForFlushWithItsAnswer) {
  LinkRing ring(1);
  if (!ring.usable()) GTEST_SKIP() << "this kernel gives no io_uring";
  AgentProcess& child = Start({"late", "200"}, 1 << 20);
  const std::string big(300000, 'b');
  child.Enqueue(big);
  // The 300000 bytes exceed a pipe's default capacity, and the child answers only after reading
  // all of them. Exchange therefore returns with the message partly sent and no answer.
  EXPECT_EQ(ring.Exchange({&child}, DeadlineIn(10.0)), AgentProcess::Result::kOk);
  EXPECT_TRUE(child.sending());
  EXPECT_FALSE(child.HasBufferedInput());
  // Flush has to come before Receive, or parent and child would each wait for the other.
  ASSERT_EQ(child.Flush(DeadlineIn(10.0)), AgentProcess::Result::kOk);
  std::string body;
  ASSERT_EQ(child.Receive(&body, DeadlineIn(10.0)), AgentProcess::Result::kOk);
  EXPECT_TRUE(body == big) << body.size();
}

// An empty handler and not SIG_IGN, because an ignored signal would not interrupt the wait.
void Ignore(int) {}

TEST_F(LinkRingTest, SignalEndsTheWaitWithNothingLeftWithTheKernel) {
  LinkRing ring(2);
  if (!ring.usable()) GTEST_SKIP() << "this kernel gives no io_uring";
  AgentProcess& silent = Start({"hang"});
  AgentProcess& echo = Start({"echo"});
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = Ignore;  // no SA_RESTART: the wait ends
  sigaction(SIGALRM, &action, &before);
  // The interval stays zero, so the timer fires once, after 0.1 seconds. It is set after the
  // handler is in place, since SIGALRM would otherwise end the process.
  itimerval once{};
  once.it_value.tv_usec = 100000;
  setitimer(ITIMER_REAL, &once, nullptr);
  silent.Enqueue("S");
  // The deadline is far beyond the timer, so only the signal can end this wait early.
  EXPECT_EQ(ring.Exchange({&silent}, DeadlineIn(30.0)), AgentProcess::Result::kInterrupted);
  sigaction(SIGALRM, &before, nullptr);
  // The read called off no longer writes into the decoder; the ring goes on.
  silent.Kill();
  echo.Enqueue("again");
  EXPECT_EQ(ring.Exchange({&echo}, DeadlineIn(5.0)), AgentProcess::Result::kOk);
  std::string body;
  ASSERT_EQ(echo.Receive(&body, Clock::now()), AgentProcess::Result::kOk);
  EXPECT_EQ(body, "again");
}

TEST_F(LinkRingTest, MoreAgentsThanTheRingIsForAreLeftToFlushAndReceive) {
  LinkRing ring(1);
  if (!ring.usable()) GTEST_SKIP() << "this kernel gives no io_uring";
  AgentProcess& a = Start({"echo"});
  AgentProcess& b = Start({"echo"});
  a.Enqueue("a");
  b.Enqueue("b");
  // Two agents exceed a ring made for one. Nothing is sent for either, yet the result is kOk,
  // because Flush and Receive can still do the work.
  EXPECT_EQ(ring.Exchange({&a, &b}, DeadlineIn(5.0)), AgentProcess::Result::kOk);
  EXPECT_TRUE(a.sending());
  EXPECT_TRUE(b.sending());
  std::string body;
  for (AgentProcess* child : {&a, &b}) {
    ASSERT_EQ(child->Flush(DeadlineIn(5.0)), AgentProcess::Result::kOk);
    ASSERT_EQ(child->Receive(&body, DeadlineIn(5.0)), AgentProcess::Result::kOk);
  }
  // Both answers go into the same string, so it ends with that of the second child.
  EXPECT_EQ(body, "b");
}

}  // namespace
}  // namespace launch
