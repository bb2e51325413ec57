#include "quorvin/readbufffd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "allocation_counter.h"

namespace {

using quorvin::EncodeFrame;

constexpr uint32_t kMax = quorvin::ReadBuffFD::kMaxMessageLength;

enum class Channel { kPipe, kSocketPair };

std::string Prefix(uint32_t n) {
  char header[quorvin::kFrameHeaderSize];
  quorvin::EncodeFrameHeader(n, header);
  return std::string(header, sizeof header);
}

std::vector<std::string> Bytes(const std::string& s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

// Whether `stream` ends inside a frame (its prefix included).
bool EndsInsideAFrame(const std::string& stream) {
  size_t at = 0;
  while (stream.size() - at >= quorvin::kFrameHeaderSize) {
    const size_t length = quorvin::DecodeFrameHeader(stream.data() + at);
    if (stream.size() - at - quorvin::kFrameHeaderSize < length) return true;
    at += quorvin::kFrameHeaderSize + length;
  }
  return at < stream.size();
}

// A connected pair of descriptors (blocking, as the agent gets them) with a
// reader on the read end and a caller's buffer, from new[] as the reader
// requires, fenced by guard bytes.
class ReaderFixture {
 public:
  static constexpr size_t kGuard = 16;

  explicit ReaderFixture(Channel channel, unsigned int size = 64) : mSize(size), mAllocated(size) {
    int fds[2] = {-1, -1};
    if (channel == Channel::kPipe) {
      EXPECT_EQ(0, ::pipe(fds));
    } else {
      EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    }
    mReadFd = fds[0];
    mWriteFd = fds[1];
    mBuffer = new char[size + kGuard];
    std::memset(mBuffer, '#', size + kGuard);
    mReader = std::make_unique<quorvin::ReadBuffFD>(mReadFd);
  }
  ~ReaderFixture() {
    mReader.reset();
    if (mReadFd >= 0) ::close(mReadFd);
    CloseWriter();
    delete[] mBuffer;
  }

  void Write(const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(mWriteFd, bytes.data(), bytes.size()));
  }
  void CloseWriter() {
    if (mWriteFd >= 0) ::close(mWriteFd);
    mWriteFd = -1;
  }

  // One call; checks that a body leaves room for a terminator and that the
  // buffer is replaced at most once.
  int Read() {
    char* const before = mBuffer;
    const int n = mReader->readLengthPrefixed(&mBuffer, &mSize);
    if (mBuffer != before) {
      EXPECT_FALSE(mReplaced) << "the buffer was replaced twice";
      mReplaced = true;
    }
    if (n > 0) {
      EXPECT_LT(static_cast<unsigned int>(n), mSize) << "no room left for a terminator";
    }
    return n;
  }
  // Reads until the reader has no whole message, asking as the agent's
  // link does: after a 0, again while the descriptor has something (right
  // after a message the reader answers 0 without reading). Fails on an
  // error. Only between messages: once part of one has arrived, the reader
  // waits for the rest.
  std::vector<std::string> Drain() {
    std::vector<std::string> bodies;
    for (int zeros = 0; zeros < 2;) {
      const int n = Read();
      EXPECT_GE(n, 0);
      if (n < 0) break;
      if (n > 0) {
        bodies.emplace_back(mBuffer, n);
        zeros = 0;
        continue;
      }
      pollfd p{mReadFd, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      ++zeros;  // twice at the end of input
    }
    return bodies;
  }
  // Waits for the descriptor until the reader answers other than 0 (a long
  // message takes more reads than one call makes).
  int ReadWhole() {
    for (;;) {
      const int n = Read();
      if (n != 0) return n;
      pollfd p{mReadFd, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return 0;
    }
  }

  // Announces a larger buffer than there is, for cases where nothing may be written.
  void ClaimSize(unsigned int size) { mSize = size; }

  // The guard and the contents of the caller's first buffer, as long as it
  // was not replaced.
  bool GuardIntact() const { return std::string(mBuffer + mAllocated, kGuard) == std::string(kGuard, '#'); }
  std::string Contents() const { return std::string(mBuffer, mAllocated); }

  bool replaced() const { return mReplaced; }
  unsigned int size() const { return mSize; }
  const char* buffer() const { return mBuffer; }
  int readFd() const { return mReadFd; }
  int writeFd() const { return mWriteFd; }
  quorvin::ReadBuffFD& reader() { return *mReader; }

 private:
  int mReadFd = -1;
  int mWriteFd = -1;
  unsigned int mSize;
  unsigned int mAllocated;  // of the first buffer, before the guard
  char* mBuffer;
  bool mReplaced = false;
  std::unique_ptr<quorvin::ReadBuffFD> mReader;
};

struct ArrivalCase {
  const char* name;
  std::vector<std::string> writes;                 // one write each
  std::vector<std::vector<std::string>> expected;  // bodies handed out after each write
  unsigned int size = 64;
  bool replaced = false;  // whether the caller's buffer gets replaced
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Channel channel, std::ostream* os) {
  *os << (channel == Channel::kPipe ? "pipe" : "socket pair");
}

std::vector<ArrivalCase> ArrivalCases() {
  const std::string hello = EncodeFrame("hello");
  std::vector<ArrivalCase> cases = {
      {"OneMessage", {hello}, {{"hello"}}},
      {"SplitPrefix", {hello.substr(0, 2), hello.substr(2)}, {{}, {"hello"}}},
      {"SplitBody", {hello.substr(0, 6), hello.substr(6)}, {{}, {"hello"}}},
      {"ThreeMessagesInOneWrite",
       {EncodeFrame("a") + EncodeFrame("bc") + EncodeFrame("def")},
       {{"a", "bc", "def"}}},
      {"MessageEndsInsideAWrite",
       {EncodeFrame("one") + hello.substr(0, 3), hello.substr(3)},
       {{"one"}, {"hello"}}},
      {"EmptyMessagesSkipped",
       {EncodeFrame("") + EncodeFrame("x") + EncodeFrame("") + EncodeFrame("")},
       {{"x"}}},
      {"NulInsideBody", {EncodeFrame(std::string("a\0b", 3))}, {{std::string("a\0b", 3)}}},
      {"BodyOneShorterThanTheBuffer", {EncodeFrame("12345")}, {{"12345"}}, 6},
      // No room would be left for the terminator.
      {"BodyOfExactlyTheBufferSizeGetsALargerBuffer", {EncodeFrame("12345")}, {{"12345"}}, 5, true},
      {"BodyLargerThanTheReadersOwnBuffer",
       {EncodeFrame(std::string(40000, 'x'))},
       {{std::string(40000, 'x')}},
       50000},
      {"LongBodyGetsALargerBufferOnce",
       {EncodeFrame(std::string(30000, 'x')) + EncodeFrame("y") + EncodeFrame(std::string(20000, 'z'))},
       {{std::string(30000, 'x'), "y", std::string(20000, 'z')}},
       64,
       true},
  };
  ArrivalCase byteByByte{"ByteByByte", Bytes(hello + EncodeFrame("hi")), {}};
  byteByByte.expected.resize(byteByByte.writes.size());
  byteByByte.expected[hello.size() - 1] = {"hello"};
  byteByByte.expected.back() = {"hi"};
  cases.push_back(byteByByte);
  return cases;
}

class Arrival : public testing::TestWithParam<std::tuple<Channel, ArrivalCase>> {};

TEST_P(Arrival, HandsOutEachWholeMessageOncePerCall) {
  const Channel channel = std::get<0>(GetParam());
  const ArrivalCase& c = std::get<1>(GetParam());
  ReaderFixture f(channel, c.size);
  std::string written;
  for (size_t i = 0; i < c.writes.size(); ++i) {
    f.Write(c.writes[i]);
    written += c.writes[i];
    // With a frame begun, one call more would wait for its rest.
    std::vector<std::string> bodies;
    if (EndsInsideAFrame(written)) {
      for (size_t k = 0; k < c.expected[i].size(); ++k) {
        const int n = f.Read();
        ASSERT_GT(n, 0) << "after write " << i;
        bodies.emplace_back(f.buffer(), n);
      }
    } else {
      bodies = f.Drain();
    }
    EXPECT_EQ(c.expected[i], bodies) << "after write " << i;
  }
  EXPECT_EQ(f.replaced(), c.replaced);
  EXPECT_EQ(f.size(), c.replaced ? kMax + 1 : c.size);
  if (!c.replaced) {
    EXPECT_TRUE(f.GuardIntact());
  }
}

INSTANTIATE_TEST_SUITE_P(Reader, Arrival,
                         testing::Combine(testing::Values(Channel::kPipe, Channel::kSocketPair),
                                          testing::ValuesIn(ArrivalCases())),
                         [](const testing::TestParamInfo<Arrival::ParamType>& test) {
                           return std::string(std::get<0>(test.param) == Channel::kPipe ? "Pipe"
                                                                                        : "SocketPair") +
                                  std::get<1>(test.param).name;
                         });

struct OversizeCase {
  const char* name;
  unsigned int size;  // as told to the reader
  uint32_t length;
};

void PrintTo(const OversizeCase& c, std::ostream* os) { *os << c.name; }

class Oversize : public testing::TestWithParam<OversizeCase> {};

// Only the prefix is sent: the refusal must not wait for (or allocate) the
// body, and the caller's size does not matter.
TEST_P(Oversize, FailsFromThePrefixAloneAndWritesNothing) {
  ReaderFixture f(Channel::kPipe, 8);
  f.ClaimSize(GetParam().size);
  const std::string before = f.Contents();
  f.Write(Prefix(GetParam().length));
  EXPECT_LT(f.Read(), 0);
  EXPECT_EQ(f.reader().refusedLength(), GetParam().length);
  EXPECT_LT(f.Read(), 0) << "the stream cannot be trusted after a refusal";
  EXPECT_FALSE(f.replaced());
  EXPECT_EQ(before, f.Contents());
}

INSTANTIATE_TEST_SUITE_P(Reader, Oversize,
                         testing::Values(OversizeCase{"OneAboveTheLimit", 8, kMax + 1},
                                         OversizeCase{"ZeroSizeBuffer", 0, kMax + 1},
                                         OversizeCase{"BufferLargerThanTheLimit", kMax + 100, kMax + 1},
                                         OversizeCase{"LongestLength", 8, UINT32_MAX},
                                         OversizeCase{"BeyondIntRange", UINT_MAX, 0x80000000u}),
                         [](const testing::TestParamInfo<OversizeCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(Reader, RefusedMessageWithPartOfItsBodyThereIsNotCopied) {
  ReaderFixture f(Channel::kSocketPair, 5);
  const std::string before = f.Contents();
  f.Write(Prefix(kMax + 1) + std::string(1000, 'b'));
  EXPECT_LT(f.Read(), 0);
  EXPECT_EQ(before, f.Contents());
  EXPECT_TRUE(f.GuardIntact());
}

TEST(Reader, LongestMessageIsHandedOutAndOneByteMoreRefused) {
  ReaderFixture f(Channel::kPipe, 8192);
  const std::string longest(kMax, 'L');
  // The writer blocks once the pipe is full, so it runs beside the reader.
  std::thread writer(
      [&] { ASSERT_TRUE(quorvin::WriteAll(f.writeFd(), EncodeFrame(longest) + Prefix(kMax + 1))); });
  const int n = f.ReadWhole();
  writer.join();
  ASSERT_EQ(n, static_cast<int>(kMax));
  EXPECT_EQ(std::string(f.buffer(), n), longest);
  EXPECT_EQ(f.size(), kMax + 1);
  EXPECT_EQ(f.reader().refusedLength(), 0u);
  EXPECT_LT(f.ReadWhole(), 0);
  EXPECT_EQ(f.reader().refusedLength(), kMax + 1);
}

TEST(Reader, NothingAvailableOnABlockingPipeAnswersZeroAndKeepsItsFlags) {
  ReaderFixture f(Channel::kPipe);
  const int flags = ::fcntl(f.readFd(), F_GETFL);
  EXPECT_EQ(0, f.Read());
  EXPECT_EQ(flags, ::fcntl(f.readFd(), F_GETFL));
}

// In lockstep the next message comes only after the answer: the call right
// after a message does not read (the caller waits for the descriptor
// first), and the next one does, so nothing is lost or held back.
TEST(Reader, CallAfterAMessageLeavesTheReadingToTheNext) {
  for (Channel channel : {Channel::kPipe, Channel::kSocketPair}) {
    ReaderFixture f(channel);
    f.Write(EncodeFrame("first"));
    ASSERT_EQ(5, f.Read());
    f.Write(EncodeFrame("second") + EncodeFrame("third"));
    EXPECT_EQ(0, f.Read());
    EXPECT_EQ(6, f.Read());
    EXPECT_EQ(5, f.Read()) << "a message already read is handed out at once";
    EXPECT_EQ(0, f.Read());
    EXPECT_EQ(0, f.Read()) << "nothing more there";
  }
}

// A message that has begun is finished within the call, however slowly
// its bytes come: the caller's count of waits is one per message.
TEST(Reader, BegunMessageIsWaitedForWithinOneCall) {
  for (Channel channel : {Channel::kPipe, Channel::kSocketPair}) {
    ReaderFixture f(channel);
    const std::string frame = EncodeFrame("S(GameState (time 1.5))");
    f.Write(frame.substr(0, 1));
    std::thread writer([&] {
      for (size_t i = 1; i < frame.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(quorvin::WriteAll(f.writeFd(), frame.substr(i, 1)));
      }
    });
    const int n = f.Read();
    writer.join();
    ASSERT_EQ(n, 23);
    EXPECT_EQ(std::string(f.buffer(), n), "S(GameState (time 1.5))");
  }
}

void IgnoreAlarm(int) {}

// A signal ends the wait for the rest of a message as "nothing yet"; the
// part that has arrived is kept.
TEST(Reader, InterruptedWaitAnswersZeroAndKeepsThePart) {
  ReaderFixture f(Channel::kPipe);
  const std::string frame = EncodeFrame("hello");
  f.Write(frame.substr(0, 6));
  struct sigaction action {};
  action.sa_handler = IgnoreAlarm;  // without SA_RESTART: poll returns EINTR
  struct sigaction old {};
  ASSERT_EQ(0, sigaction(SIGALRM, &action, &old));
  itimerval timer{};
  timer.it_value.tv_usec = 50000;
  setitimer(ITIMER_REAL, &timer, nullptr);
  EXPECT_EQ(0, f.Read());
  sigaction(SIGALRM, &old, nullptr);
  f.Write(frame.substr(6));
  EXPECT_EQ(std::vector<std::string>{"hello"}, f.Drain());
}

// A peer that sends nothing but empty messages, each begun before the last
// ends, must not hold the reader in one call for ever: after 64 skipped, it
// answers "nothing yet" even with a message begun.
TEST(Reader, SixtyFourEmptyMessagesEndACall) {
  ReaderFixture f(Channel::kPipe);
  std::string empties;
  for (int i = 0; i < 70; ++i) empties += EncodeFrame("");
  const std::string frame = EncodeFrame("x");
  f.Write(empties + frame.substr(0, 2));
  // The rest follows the first answer; if the reader waited for it
  // instead, it comes after two seconds and the answer is wrong.
  std::promise<void> answered;
  std::thread writer([&, asked = answered.get_future()] {
    asked.wait_for(std::chrono::seconds(2));
    ASSERT_TRUE(quorvin::WriteAll(f.writeFd(), frame.substr(2)));
  });
  const int n = f.Read();
  answered.set_value();
  writer.join();
  EXPECT_EQ(0, n);
  EXPECT_EQ(1, f.ReadWhole());
}

TEST(Reader, EndOfInputAnswersZeroOnEveryCall) {
  for (Channel channel : {Channel::kPipe, Channel::kSocketPair}) {
    ReaderFixture f(channel);
    f.Write(EncodeFrame("last") + EncodeFrame("cut off").substr(0, 6));
    f.CloseWriter();
    EXPECT_EQ(std::vector<std::string>{"last"}, f.Drain());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, f.Read());
  }
}

// Pipes and sockets are read without waiting by a read of their own kind; a
// regular file (a recorded stream given as the input) is read as ever.
TEST(Reader, RegularFileIsReadToItsEnd) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string stream = EncodeFrame("first") + EncodeFrame("second");
  ASSERT_EQ(static_cast<ssize_t>(stream.size()), ::write(fileno(file), stream.data(), stream.size()));
  ASSERT_EQ(0, ::lseek(fileno(file), 0, SEEK_SET));
  quorvin::ReadBuffFD reader(fileno(file));
  std::unique_ptr<char[]> storage(new char[64]);
  char* buffer = storage.release();
  unsigned int size = 64;
  std::vector<std::string> bodies;
  for (int n; (n = reader.readLengthPrefixed(&buffer, &size)) > 0;) bodies.emplace_back(buffer, n);
  delete[] buffer;
  std::fclose(file);
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), bodies);
}

TEST(Reader, ClosedDescriptorFails) {
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  ::close(fds[0]);
  ::close(fds[1]);
  quorvin::ReadBuffFD reader(fds[0]);
  char storage[8];
  char* buffer = storage;
  unsigned int size = sizeof storage;
  EXPECT_LT(reader.readLengthPrefixed(&buffer, &size), 0);
  EXPECT_EQ(reader.refusedLength(), 0u);
}

TEST(Reader, ReadErrorFails) {
  // A directory polls as readable, and reading it fails with EISDIR.
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  quorvin::ReadBuffFD reader(fd);
  char storage[8];
  char* buffer = storage;
  unsigned int size = sizeof storage;
  EXPECT_LT(reader.readLengthPrefixed(&buffer, &size), 0);
  EXPECT_EQ(reader.refusedLength(), 0u);
  ::close(fd);
}

TEST(Reader, SteadyReadingAllocatesNothingAlsoAfterGrowingOnce) {
  ReaderFixture f(Channel::kPipe, 8192);
  const std::string small = EncodeFrame("(time (now 12.3))");
  const std::string big = EncodeFrame(std::string(20000, 'b'));
  f.Write(big);
  ASSERT_EQ(20000, f.Read());
  ASSERT_TRUE(f.replaced());

  const size_t before = quorvin_test::AllocationCount();
  int smallOk = 0;
  int bigOk = 0;
  for (int i = 0; i < 100; ++i) {
    f.Write(small);
    if (f.ReadWhole() == 17) ++smallOk;
    f.Write(big);
    if (f.ReadWhole() == 20000) ++bigOk;
  }
  const size_t allocations = quorvin_test::AllocationCount() - before;
  EXPECT_EQ(100, smallOk);
  EXPECT_EQ(100, bigOk);
  EXPECT_EQ(0u, allocations);
}

}  // namespace
