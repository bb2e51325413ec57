#include "commserver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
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

// Frames still held when the hold ends go out, in order, with the next one.
TEST_F(CommServerTest, FramesHeldWhenTheHoldEndsLeaveBeforeTheNext) {
  comm_->HoldOutput(true);
  comm_->PutOutput("A(kick 30 100)");
  comm_->HoldOutput(false);
  EXPECT_EQ(RawOutput(), "");
  comm_->PutOutput("D");
  EXPECT_EQ(RawOutput(), std::string("\0\0\0\x0e"
                                     "A(kick 30 100)\0\0\0\1D",
                                     18 + 5));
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

// Also in the middle of a message: the reader waits for the rest of one it
// has begun, but at the end of input none comes.
TEST_F(CommServerTest, EndOfInputFallsOutAfterOneHundredAttempts) {
  const std::string frame = quorvin::EncodeFrame("S(GameState (time 1))");
  for (const size_t cut : {size_t{0}, size_t{2}, size_t{9}}) {
    SCOPED_TRACE(cut);
    Pipe in;
    boost::shared_ptr<CommServer> comm(new CommServer(in.read, out_.write));
    comm->Construct(root_.GetCore(), boost::shared_ptr<kelvane::Class>());
    ASSERT_EQ(write(in.write, frame.data(), cut), static_cast<ssize_t>(cut));
    in.CloseWrite();
    EXPECT_FALSE(comm->GetInput());
    EXPECT_EQ(Log(), "CommServer::GetInput: fell out of for loop\n");
    log_.str("");
  }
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

// Frames are assembled apart from the received message, which a reply,
// even the longest, leaves as it was.
TEST_F(CommServerTest, ReplyLeavesTheReceivedMessageInPlace) {
  WriteMessage(in_.write, "Sabcdefgh");
  ASSERT_TRUE(comm_->GetInput());
  comm_->PutOutput("D");
  comm_->PutOutput(std::string(8187, 'x'));
  EXPECT_STREQ(comm_->GetMsg(), "Sabcdefgh");
  EXPECT_EQ(RawOutput(), std::string("\0\0\0\1D\0\0\x1f\xfb", 9) + std::string(8187, 'x'));
}

std::atomic<int> gSignals{0};

void CountSignal(int) { gSignals.fetch_add(1); }

// True while thread `tid` of this process is blocked in write(fd, _, count).
bool BlockedInWrite(pid_t tid, int fd, size_t count) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string line;
  std::getline(file, line);
  long number = -1;
  unsigned long args[3] = {};
  return std::sscanf(line.c_str(), "%ld 0x%lx 0x%lx 0x%lx", &number, &args[0], &args[1], &args[2]) == 4 &&
         number == SYS_write && args[0] == static_cast<unsigned long>(fd) && args[2] == count;
}

// Bytes waiting in a pipe.
int Pending(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// Asks `done` every millisecond, for ten seconds at most: a link that breaks
// must fail the test, not hang it.
template <class Done>
bool WaitFor(Done done) {
  for (int i = 0; i < 10000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A signal ends a blocked write early: with -1 (EINTR) when nothing went
// out, with a short count when part did. The handler is installed without
// SA_RESTART, so the kernel does not restart the write itself, and the pipe
// is kept full so that the write blocks. The link must continue the write
// both times until the frame has left whole.
TEST_F(CommServerTest, FrameInterruptedBySignalStillLeavesWhole) {
  const int capacity = fcntl(out_.write, F_SETPIPE_SZ, 4096);
  const size_t frame = 8000 + 4;
  ASSERT_GT(capacity, 0);
  ASSERT_LT(static_cast<size_t>(capacity), frame) << "the frame must not fit the pipe";
  const std::string filler(static_cast<size_t>(capacity), 'f');
  ASSERT_EQ(write(out_.write, filler.data(), filler.size()), capacity);

  struct sigaction action {};
  action.sa_handler = CountSignal;
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  gSignals = 0;
  const pid_t writer = static_cast<pid_t>(syscall(SYS_gettid));
  const pthread_t writerThread = pthread_self();
  const int fd = out_.write;

  std::string received;
  std::string failed;  // the first step that did not happen
  std::thread reader([&] {
    auto step = [&](const char* what, auto done) {
      if (failed.empty() && !WaitFor(done)) failed = what;
      return failed.empty();
    };
    auto interrupt = [&](int count) {
      pthread_kill(writerThread, SIGUSR1);
      return step("the signal was not handled", [&] { return gSignals == count; });
    };
    char chunk[8192];
    // Nothing can go out yet: interrupted, the write returns EINTR.
    if (step("the write did not block on the full pipe", [&] { return BlockedInWrite(writer, fd, frame); }) &&
        interrupt(1) &&
        step("the interrupted write was not made again", [&] { return BlockedInWrite(writer, fd, frame); })) {
      // Room for part of the frame: interrupted, the write returns short.
      const ssize_t n = read(out_.read, chunk, filler.size());
      if (n > 0) received.append(chunk, static_cast<size_t>(n));
      int partial = 0;
      if (step("part of the frame did not go out",
               [&] { return BlockedInWrite(writer, fd, frame) && (partial = Pending(out_.read)) > 0; }) &&
          interrupt(2)) {
        step("the short write was not continued",
             [&] { return BlockedInWrite(writer, fd, frame - static_cast<size_t>(partial)); });
      }
    }
    // Whatever happened, take what the link sends, so that it is never left
    // blocked.
    pollfd p{out_.read, POLLIN, 0};
    while (received.size() < filler.size() + frame && poll(&p, 1, 2000) > 0) {
      const ssize_t n = read(out_.read, chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<size_t>(n));
    }
  });
  comm_->PutOutput(std::string(8000, 'k'));
  reader.join();
  sigaction(SIGUSR1, &old, nullptr);

  EXPECT_EQ(failed, "");
  EXPECT_EQ(gSignals, 2);
  const std::string expected = filler + std::string("\0\0\x1f\x40", 4) + std::string(8000, 'k');
  EXPECT_TRUE(received == expected) << "received " << received.size() << " of " << expected.size()
                                    << " bytes, or other bytes";
  EXPECT_EQ(Log(), "");
}

TEST_F(CommServerTest, FailedWriteIsReported) {
  signal(SIGPIPE, SIG_IGN);
  out_.CloseRead();
  comm_->PutOutput("D");
  EXPECT_EQ(Log(), "ERROR: (CommServer) write failed: Broken pipe\n");
}

}  // namespace
