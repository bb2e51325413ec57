#include "commserver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>

#include "kelvane/kelvane.h"
#include "kelvane/logserver.h"
#include "quorvin/frame.h"
#include "quorvin/readbufffd.h"
#include "support/scene.h"

namespace {

constexpr uint32_t kMaxMessage = quorvin::ReadBuffFD::kMaxMessageLength;

using strikel_test::Pipe;
using strikel_test::ReadFrames;
using strikel_test::WriteMessage;

// A link on two pipes, attached to a core so that its log lines are caught.
class CommServerTest : public ::testing::Test {
 protected:
  CommServerTest() : root_(".vornhal-test"), comm_(new CommServer(in_.read, out_.write)) {
    comm_->Construct(root_.GetCore(), boost::shared_ptr<kelvane::Class>());
    root_.GetCore()->GetLogServer()->AddStream(&log_, kelvane::LogServer::eAll);
  }
  ~CommServerTest() override { root_.GetCore()->GetLogServer()->RemoveStream(&log_); }

  std::string Log() {
    root_.GetCore()->GetLogServer()->flush();
    return log_.str();
  }
  std::string RawOutput() {
    std::string bytes;
    char chunk[65536];
    int flags = fcntl(out_.read, F_GETFL);
    fcntl(out_.read, F_SETFL, flags | O_NONBLOCK);
    ssize_t n;
    while ((n = read(out_.read, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
    fcntl(out_.read, F_SETFL, flags);
    return bytes;
  }

  Pipe in_;
  Pipe out_;
  kelvane::Kelvane root_;
  std::ostringstream log_;
  boost::shared_ptr<CommServer> comm_;
};

TEST_F(CommServerTest, RepliesLeaveAsLengthPrefixedFrames) {
  comm_->PutOutput("D");
  comm_->PutOutput(std::string());
  comm_->PutOutput("A(kick 30 100)");
  EXPECT_EQ(RawOutput(), std::string("\0\0\0\1D\0\0\0\0\0\0\0\x0e"
                                     "A(kick 30 100)",
                                     5 + 4 + 18));
}

// The run loop holds a turn's frames and sends them with one write; the
// bytes are those of the frames sent one by one.
TEST_F(CommServerTest, HeldFramesLeaveUnchangedOnFlushOrBeforeTheNextRead) {
  comm_->HoldOutput(true);
  comm_->PutOutput("A(kick 30 100)");
  comm_->PutOutput("D");
  EXPECT_EQ(RawOutput(), "");
  comm_->Flush();
  EXPECT_EQ(RawOutput(), std::string("\0\0\0\x0e"
                                     "A(kick 30 100)\0\0\0\1D",
                                     18 + 5));
  comm_->Flush();
  EXPECT_EQ(RawOutput(), "");

  WriteMessage(in_.write, "S(GameState (time 1))");
  comm_->PutOutput("D");
  ASSERT_TRUE(comm_->GetInput());
  EXPECT_EQ(RawOutput(), std::string("\0\0\0\1D", 5));
  EXPECT_STREQ(comm_->GetMsg(), "S(GameState (time 1))");

  comm_->HoldOutput(false);
  comm_->PutOutput("I");
  EXPECT_EQ(RawOutput(), std::string("\0\0\0\1I", 5));
}

TEST_F(CommServerTest, StringOutputStopsAtTheFirstNul) {
  comm_->PutOutput(std::string("ab\0cd", 5));
  EXPECT_EQ(RawOutput(), std::string("\0\0\0\2ab", 6));
}

TEST_F(CommServerTest, TextOfBufferSizeMinusFiveIsTheLongestSent) {
  comm_->PutOutput(std::string(8187, 'x'));
  EXPECT_EQ(RawOutput().size(), 8187u + 4);
  comm_->PutOutput(std::string(8188, 'x'));
  EXPECT_EQ(RawOutput(), "");
  EXPECT_NE(Log().find("ERROR: (CommServer) output of 8188 bytes does not fit"), std::string::npos);
}

TEST_F(CommServerTest, MessageIsDeliveredNulTerminated) {
  WriteMessage(in_.write, "S(GameState (time 1))");
  ASSERT_TRUE(comm_->GetInput());
  EXPECT_STREQ(comm_->GetMsg(), "S(GameState (time 1))");
}

TEST_F(CommServerTest, BodyWithNulIsSeenUpToIt) {
  WriteMessage(in_.write, std::string("Sab\0cd", 6));
  ASSERT_TRUE(comm_->GetInput());
  EXPECT_STREQ(comm_->GetMsg(), "Sab");
}

TEST_F(CommServerTest, BodyOneShorterThanTheBufferIsAccepted) {
  // The writer blocks once the pipe is full, so it runs beside the reader.
  std::thread writer([this] { WriteMessage(in_.write, std::string(8191, 'S')); });
  const bool ok = comm_->GetInput();
  writer.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::string(comm_->GetMsg()).size(), 8191u);
}

// A message that does not fit the first buffer gets a larger one, up to the
// longest a message may be.
TEST_F(CommServerTest, LongerBodiesUpToTheLimitAreAcceptedAndTerminated) {
  for (const size_t length : {size_t{8192}, size_t{20000}, size_t{kMaxMessage}}) {
    std::thread writer([this, length] { WriteMessage(in_.write, std::string(length, 'S')); });
    const bool ok = comm_->GetInput();
    writer.join();
    ASSERT_TRUE(ok) << length;
    EXPECT_EQ(std::string(comm_->GetMsg()).size(), length);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(CommServerTest, LengthAboveTheLimitEndsTheLinkSayingWhy) {
  struct Case {
    uint32_t length;
    const char* error;
  };
  const Case cases[] = {
      {kMaxMessage + 1,
       "ERROR: (CommServer) a message of 1048577 bytes is longer than the 1048576 bytes a message may have; "
       "the link gives up\n"},
      {UINT32_MAX,
       "ERROR: (CommServer) a message of 4294967295 bytes is longer than the 1048576 bytes a message may "
       "have; the link gives up\n"},
  };
  for (const Case& c : cases) {
    Pipe in;
    boost::shared_ptr<CommServer> comm(new CommServer(in.read, out_.write));
    comm->Construct(root_.GetCore(), boost::shared_ptr<kelvane::Class>());
    // Only the prefix: the body is neither awaited nor made room for.
    char prefix[4];
    quorvin::EncodeFrameHeader(c.length, prefix);
    ASSERT_EQ(write(in.write, prefix, 4), 4);
    EXPECT_FALSE(comm->GetInput());
    EXPECT_EQ(Log(), std::string("CommServer::GetInput: readLeangthPrefixed returned -1\n") + c.error);
    log_.str("");
  }
}

TEST_F(CommServerTest, ReaderFailureEndsTheLink) {
  // A read error, so no length to tell: a directory polls as readable, and
  // reading it fails.
  const int directory = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  boost::shared_ptr<CommServer> broken(new CommServer(directory, out_.write));
  broken->Construct(root_.GetCore(), boost::shared_ptr<kelvane::Class>());
  EXPECT_FALSE(broken->GetInput());
  EXPECT_EQ(Log(), "CommServer::GetInput: readLeangthPrefixed returned -1\n");
  close(directory);
}

TEST_F(CommServerTest, EndOfInputFallsOutAfterOneHundredAttempts) {
  in_.CloseWrite();
  EXPECT_FALSE(comm_->GetInput());
  EXPECT_EQ(Log(), "CommServer::GetInput: fell out of for loop\n");
}

void IgnoreAlarm(int) {}

TEST_F(CommServerTest, SignalDuringTheWaitEndsTheLink) {
  struct sigaction action {};
  action.sa_handler = IgnoreAlarm;
  struct sigaction old {};
  sigaction(SIGALRM, &action, &old);
  itimerval timer{};
  timer.it_value.tv_usec = 50000;
  setitimer(ITIMER_REAL, &timer, nullptr);

  EXPECT_FALSE(comm_->GetInput());
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(Log(), "CommServer::GetInput select returned false\n");
}

TEST_F(CommServerTest, ReplyOverwritesTheReceivedMessage) {
  WriteMessage(in_.write, "Sabcdefgh");
  ASSERT_TRUE(comm_->GetInput());
  comm_->PutOutput("D");
  EXPECT_STRNE(comm_->GetMsg(), "Sabcdefgh");
}

TEST_F(CommServerTest, FrameInterruptedBySignalStillLeavesWhole) {
  // A small pipe and a slow reader: the write blocks, a signal cuts it short,
  // and the link must send the rest.
  ASSERT_GE(fcntl(out_.write, F_SETPIPE_SZ, 4096), 0);
  struct sigaction action {};
  action.sa_handler = IgnoreAlarm;
  struct sigaction old {};
  sigaction(SIGALRM, &action, &old);
  itimerval timer{};
  timer.it_value.tv_usec = 20000;
  setitimer(ITIMER_REAL, &timer, nullptr);

  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char chunk[4096];
    while (received.size() < 8000 + 4) {
      const ssize_t n = read(out_.read, chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<size_t>(n));
    }
  });
  comm_->PutOutput(std::string(8000, 'k'));
  reader.join();
  sigaction(SIGALRM, &old, nullptr);

  ASSERT_EQ(received.size(), 8004u);
  EXPECT_EQ(received.substr(0, 4), std::string("\0\0\x1f\x40", 4));
  EXPECT_EQ(received.substr(4), std::string(8000, 'k'));
}

TEST_F(CommServerTest, FailedWriteIsReported) {
  signal(SIGPIPE, SIG_IGN);
  out_.CloseRead();
  comm_->PutOutput("D");
  EXPECT_EQ(Log(), "ERROR: (CommServer) write failed: Broken pipe\n");
}

}  // namespace
