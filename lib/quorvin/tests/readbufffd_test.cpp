#include "quorvin/readbufffd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "allocation_counter.h"

namespace {

enum class Channel { kPipe, kSocketPair };

std::string Frame(const std::string& body) {
  const auto n = static_cast<uint32_t>(body.size());
  std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                  static_cast<char>(n)};
  return out + body;
}

std::string Prefix(uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

std::vector<std::string> Bytes(const std::string& s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

// A connected pair of descriptors (blocking, as the agent gets them) with a
// reader on the read end and a caller's buffer fenced by guard bytes.
class ReaderFixture {
 public:
  static constexpr size_t kGuard = 16;

  explicit ReaderFixture(Channel channel, unsigned int size = 64) : mSize(size) {
    int fds[2] = {-1, -1};
    if (channel == Channel::kPipe) {
      EXPECT_EQ(0, ::pipe(fds));
    } else {
      EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    }
    mReadFd = fds[0];
    mWriteFd = fds[1];
    mStorage.assign(size + kGuard, '#');
    mBuffer = mStorage.data();
    mReader = std::make_unique<quorvin::ReadBuffFD>(mReadFd);
  }
  ~ReaderFixture() {
    mReader.reset();
    if (mReadFd >= 0) ::close(mReadFd);
    CloseWriter();
  }

  void Write(const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(mWriteFd, bytes.data(), bytes.size()));
  }
  void CloseWriter() {
    if (mWriteFd >= 0) ::close(mWriteFd);
    mWriteFd = -1;
  }

  int Read() {
    char* const buffer = mBuffer;
    const unsigned int size = mSize;
    const int n = mReader->readLengthPrefixed(&mBuffer, &mSize);
    EXPECT_EQ(buffer, mBuffer);
    EXPECT_EQ(size, mSize);
    return n;
  }
  // Reads until the reader has no whole message; fails on an error.
  std::vector<std::string> Drain() {
    std::vector<std::string> bodies;
    for (int n; (n = Read()) != 0;) {
      EXPECT_GT(n, 0);
      if (n < 0) break;
      bodies.emplace_back(mBuffer, n);
    }
    return bodies;
  }

  // Announces a larger buffer than there is, for cases where nothing may be written.
  void ClaimSize(unsigned int size) { mSize = size; }

  bool GuardIntact() const {
    return mStorage.compare(mStorage.size() - kGuard, kGuard, std::string(kGuard, '#')) == 0;
  }
  std::string Contents() const { return mStorage.substr(0, mStorage.size() - kGuard); }

  int readFd() const { return mReadFd; }

 private:
  int mReadFd = -1;
  int mWriteFd = -1;
  unsigned int mSize;
  std::string mStorage;
  char* mBuffer;
  std::unique_ptr<quorvin::ReadBuffFD> mReader;
};

struct ArrivalCase {
  const char* name;
  std::vector<std::string> writes;                 // one write each
  std::vector<std::vector<std::string>> expected;  // bodies handed out after each write
  unsigned int size = 64;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Channel channel, std::ostream* os) {
  *os << (channel == Channel::kPipe ? "pipe" : "socket pair");
}

std::vector<ArrivalCase> ArrivalCases() {
  const std::string hello = Frame("hello");
  std::vector<ArrivalCase> cases = {
      {"OneMessage", {hello}, {{"hello"}}},
      {"SplitPrefix", {hello.substr(0, 2), hello.substr(2)}, {{}, {"hello"}}},
      {"SplitBody", {hello.substr(0, 6), hello.substr(6)}, {{}, {"hello"}}},
      {"ThreeMessagesInOneWrite", {Frame("a") + Frame("bc") + Frame("def")}, {{"a", "bc", "def"}}},
      {"MessageEndsInsideAWrite", {Frame("one") + hello.substr(0, 3), hello.substr(3)}, {{"one"}, {"hello"}}},
      {"EmptyMessagesSkipped", {Frame("") + Frame("x") + Frame("") + Frame("")}, {{"x"}}},
      {"NulInsideBody", {Frame(std::string("a\0b", 3))}, {{std::string("a\0b", 3)}}},
      {"BodyOfExactlyTheBufferSize", {Frame("12345")}, {{"12345"}}, 5},
      {"BodyLargerThanTheReadersOwnBuffer",
       {Frame(std::string(40000, 'x'))},
       {{std::string(40000, 'x')}},
       50000},
  };
  ArrivalCase byteByByte{"ByteByByte", Bytes(hello + Frame("hi")), {}};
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
  for (size_t i = 0; i < c.writes.size(); ++i) {
    f.Write(c.writes[i]);
    EXPECT_EQ(c.expected[i], f.Drain()) << "after write " << i;
  }
  EXPECT_TRUE(f.GuardIntact());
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

// Only the prefix is sent: the refusal must not wait for (or allocate) the body.
TEST_P(Oversize, FailsFromThePrefixAloneAndWritesNothing) {
  ReaderFixture f(Channel::kPipe, 8);
  f.ClaimSize(GetParam().size);
  const std::string before = f.Contents();
  f.Write(Prefix(GetParam().length));
  EXPECT_LT(f.Read(), 0);
  EXPECT_EQ(before, f.Contents());
  EXPECT_TRUE(f.GuardIntact());
}

INSTANTIATE_TEST_SUITE_P(Reader, Oversize,
                         testing::Values(OversizeCase{"OneByteTooLong", 5, 6},
                                         OversizeCase{"ZeroSizeBuffer", 0, 1},
                                         OversizeCase{"LongestLength", 64, UINT32_MAX},
                                         OversizeCase{"BeyondIntRange", UINT_MAX, 0x80000000u}),
                         [](const testing::TestParamInfo<OversizeCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(Reader, OversizeBodyAlreadyReceivedIsNotCopied) {
  ReaderFixture f(Channel::kSocketPair, 5);
  const std::string before = f.Contents();
  f.Write(Frame("123456"));
  EXPECT_LT(f.Read(), 0);
  EXPECT_EQ(before, f.Contents());
  EXPECT_TRUE(f.GuardIntact());
}

TEST(Reader, NothingAvailableOnABlockingPipeAnswersZeroAndKeepsItsFlags) {
  ReaderFixture f(Channel::kPipe);
  const int flags = ::fcntl(f.readFd(), F_GETFL);
  EXPECT_EQ(0, f.Read());
  EXPECT_EQ(flags, ::fcntl(f.readFd(), F_GETFL));
}

TEST(Reader, EndOfInputAnswersZeroOnEveryCall) {
  for (Channel channel : {Channel::kPipe, Channel::kSocketPair}) {
    ReaderFixture f(channel);
    f.Write(Frame("last") + Frame("cut off").substr(0, 6));
    f.CloseWriter();
    EXPECT_EQ(std::vector<std::string>{"last"}, f.Drain());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, f.Read());
  }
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
  ::close(fd);
}

TEST(Reader, SteadyReadingAllocatesNothingAlsoAfterGrowingOnce) {
  ReaderFixture f(Channel::kPipe, 32768);
  const std::string small = Frame("(time (now 12.3))");
  const std::string big = Frame(std::string(20000, 'b'));
  f.Write(big);
  ASSERT_EQ(20000, f.Read());

  const size_t before = quorvin_test::AllocationCount();
  int smallOk = 0;
  int bigOk = 0;
  for (int i = 0; i < 100; ++i) {
    f.Write(small);
    if (f.Read() == 17) ++smallOk;
    f.Write(big);
    if (f.Read() == 20000) ++bigOk;
  }
  const size_t allocations = quorvin_test::AllocationCount() - before;
  EXPECT_EQ(100, smallOk);
  EXPECT_EQ(100, bigOk);
  EXPECT_EQ(0u, allocations);
}

}  // namespace
