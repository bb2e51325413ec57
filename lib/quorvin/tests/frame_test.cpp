/*
 * Checks the frame format and the decoder in memory, then the descriptor helpers over real pipes.
 * Encoded frames are compared with bytes spelled out by hand. The arrival tests feed a stream in
 * chosen pieces, drain Next after each piece and compare what came out, once with the bytes copied
 * in and once with them placed straight into the storage. Most pipe tests write first and read
 * afterwards on one thread, so their data has to fit into the pipe; the signal test sends more
 * than that and therefore reads on a second thread.
 */
#include "quorvin/frame.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace quorvin {
namespace {

// A bare header lets a test announce a length without supplying the body.
std::string Header(uint32_t n) {
  char header[kFrameHeaderSize];
  EncodeFrameHeader(n, header);
  return std::string(header, kFrameHeaderSize);
}

TEST(FrameTest, EncodesTheLengthBigEndianBeforeTheBody) {
  struct Case {
    std::string body;
    std::string frame;
  };
  // The length 0x0102 has two different non-zero bytes, so a swapped byte order would show.
  // Strings holding zero bytes are given an explicit size, because construction from a plain
  // literal stops at the first zero.
  const Case cases[] = {
      {"D", std::string("\x00\x00\x00\x01\x44", 5)},
      {"", std::string(4, '\0')},
      {std::string(0x0102, 'x'), std::string("\x00\x00\x01\x02", 4) + std::string(0x0102, 'x')},
      {std::string("a\0b", 3), std::string("\x00\x00\x00\x03\x61\x00\x62", 7)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeFrame(c.body), c.frame) << c.body.size();
    // The existing text shows that AppendFrame adds to the string instead of replacing it.
    std::string out = "kept";
    AppendFrame(c.body, &out);
    EXPECT_EQ(out, "kept" + c.frame);
  }
}

TEST(FrameTest, HeaderCarriesEveryLengthUnsigned) {
  // The values sit on both sides of a byte boundary and of the sign bit; the last two would come
  // back wrong if a header byte were widened as signed.
  for (uint32_t n : {0u, 1u, 0xffu, 0x100u, 0x7fffffffu, 0x80000000u, 0xffffffffu}) {
    EXPECT_EQ(DecodeFrameHeader(Header(n).data()), n);
  }
  EXPECT_EQ(Header(0x80000001u), std::string("\x80\x00\x00\x01", 4));
}

// How bytes reach the decoder: copied in, or read straight into its storage.
enum class Feed { kAppend, kSpace };

// Each piece needs its own entry in expected, an empty list where no body is completed, because
// the test indexes both vectors with the same number.
struct ArrivalCase {
  const char* name;
  uint32_t maxBody;
  std::vector<std::string> pieces;                 // the stream, piece by piece
  std::vector<std::vector<std::string>> expected;  // bodies out after each piece
  FrameDecoder::Status last;                       // the answer once all is in
  uint32_t refusedLength = 0;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of a dump of
// the struct's bytes.
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

std::vector<ArrivalCase> ArrivalCases() {
  // This frame is nine bytes, four of header and five of body, so a cut at 6 falls after the first
  // body byte and a cut at 8 leaves one byte out.
  const std::string hello = EncodeFrame("hello");
  using S = FrameDecoder::Status;
  std::vector<ArrivalCase> cases = {
      {"OneFrame", 64, {hello}, {{"hello"}}, S::kNeedMore},
      {"HeaderSplitOneAndThree", 64, {hello.substr(0, 1), hello.substr(1)}, {{}, {"hello"}}, S::kNeedMore},
      {"HeaderSplitTwoAndTwo", 64, {hello.substr(0, 2), hello.substr(2)}, {{}, {"hello"}}, S::kNeedMore},
      {"HeaderSplitThreeAndOne", 64, {hello.substr(0, 3), hello.substr(3)}, {{}, {"hello"}}, S::kNeedMore},
      {"BodySplit", 64, {hello.substr(0, 6), hello.substr(6)}, {{}, {"hello"}}, S::kNeedMore},
      {"SeveralFramesInOnePiece",
       64,
       {EncodeFrame("a") + EncodeFrame("bc") + EncodeFrame("def")},
       {{"a", "bc", "def"}},
       S::kNeedMore},
      {"FrameEndsInsideAPiece",
       64,
       {EncodeFrame("one") + hello.substr(0, 3), hello.substr(3)},
       {{"one"}, {"hello"}},
       S::kNeedMore},
      {"EmptyBodiesComeOutToo",
       64,
       {EncodeFrame("") + EncodeFrame("x") + EncodeFrame("")},
       {{"", "x", ""}},
       S::kNeedMore},
      {"PartialFrameWaits", 64, {hello.substr(0, 8)}, {{}}, S::kNeedMore},
      {"LongestAllowedBody", 5, {EncodeFrame("12345")}, {{"12345"}}, S::kNeedMore},
      {"EmptyBodyWhenNoneMayBeLonger", 0, {EncodeFrame("") + EncodeFrame("")}, {{"", ""}}, S::kNeedMore},
      // Refused from the header alone, after the frames before it; what
      // comes after is dropped.
      {"FirstRefusedLength",
       5,
       {EncodeFrame("ok") + Header(6), "123456", EncodeFrame("late")},
       {{"ok"}, {}, {}},
       S::kTooLong,
       6},
      {"LongestLength", 1 << 20, {Header(UINT32_MAX)}, {{}}, S::kTooLong, UINT32_MAX},
  };
  ArrivalCase byteByByte{"ByteByByte", 64, {}, {}, S::kNeedMore};
  for (char c : hello + EncodeFrame("hi")) byteByByte.pieces.emplace_back(1, c);
  byteByByte.expected.resize(byteByByte.pieces.size());
  // The first frame ends with piece index 8 and the second, six bytes long, with index 14. The
  // resize above left the other entries empty, so a body that comes out early fails the test.
  byteByByte.expected[hello.size() - 1] = {"hello"};
  byteByByte.expected.back() = {"hi"};
  cases.push_back(byteByByte);
  return cases;
}

class DecoderArrival : public testing::TestWithParam<std::tuple<Feed, ArrivalCase>> {
 protected:
  void Add(FrameDecoder* decoder, const std::string& piece) {
    if (std::get<0>(GetParam()) == Feed::kAppend) {
      decoder->Append(piece.data(), piece.size());
      return;
    }
    // One Space may be smaller than the piece. With maxBody 5 the storage starts at 9 bytes, so
    // the 10-byte first piece of FirstRefusedLength goes in as 9 bytes, then 1 after the storage
    // has grown.
    for (size_t done = 0; done < piece.size();) {
      size_t room = 0;
      char* space = decoder->Space(&room);
      // With a room of 0 the loop would never advance, so the assertion leaves Add at once.
      ASSERT_GE(room, 1u);
      const size_t n = std::min(room, piece.size() - done);
      std::memcpy(space, piece.data() + done, n);
      decoder->Commit(n);
      done += n;
    }
  }
};

TEST_P(DecoderArrival, WholeBodiesComeOutInOrder) {
  const ArrivalCase& c = std::get<1>(GetParam());
  FrameDecoder decoder(c.maxBody);
  FrameDecoder::Status status = FrameDecoder::Status::kNeedMore;
  // Draining after each piece pins down when a body appears, not just that it does; status keeps
  // the answer that ended the last drain.
  for (size_t i = 0; i < c.pieces.size(); ++i) {
    Add(&decoder, c.pieces[i]);
    std::vector<std::string> bodies;
    std::string_view body;
    while ((status = decoder.Next(&body)) == FrameDecoder::Status::kFrame) bodies.emplace_back(body);
    EXPECT_EQ(bodies, c.expected[i]) << "after piece " << i;
  }
  EXPECT_EQ(status, c.last);
  std::string_view ignored;
  EXPECT_EQ(decoder.Next(&ignored), c.last) << "the answer stays";
  EXPECT_EQ(decoder.refusedLength(), c.refusedLength);
}

// Combine pairs each feed with each arrival case. The names are joined into test names, so a new
// case needs a unique name of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Frame, DecoderArrival,
                         testing::Combine(testing::Values(Feed::kAppend, Feed::kSpace),
                                          testing::ValuesIn(ArrivalCases())),
                         [](const testing::TestParamInfo<DecoderArrival::ParamType>& test) {
                           return std::string(std::get<0>(test.param) == Feed::kAppend ? "Append" : "Space") +
                                  std::get<1>(test.param).name;
                         });

TEST(DecoderTest, PendingCountsWhatIsNotHandedOut) {
  FrameDecoder decoder(64);
  // The first frame takes 7 bytes. The second would take 8 and is cut to 6, its header and "de",
  // which is what stays pending after "abc" is handed out.
  const std::string stream = EncodeFrame("abc") + EncodeFrame("defg").substr(0, 6);
  decoder.Append(stream.data(), stream.size());
  EXPECT_EQ(decoder.Pending(), stream.size());
  std::string_view body;
  ASSERT_EQ(decoder.Next(&body), FrameDecoder::Status::kFrame);
  EXPECT_EQ(decoder.Pending(), 6u);
  EXPECT_EQ(decoder.Next(&body), FrameDecoder::Status::kNeedMore);
}

// A reader that reads into Space gets room for the whole frame it is
// receiving, so that one read can bring in a long body.
TEST(DecoderTest, SpaceMakesRoomForTheWholeFrameBeingReceived) {
  // The limit has to be large here: storage starts at 16384 bytes, so room for 100000 shows that
  // Space read the header and grew it.
  FrameDecoder decoder(1 << 20);
  const std::string header = Header(100000);
  decoder.Append(header.data(), header.size());
  size_t room = 0;
  decoder.Space(&room);
  EXPECT_GE(room, 100000u);
  // A frame longer than allowed gets no room made for it.
  FrameDecoder small(10);
  const std::string tooLong = Header(1000);
  small.Append(tooLong.data(), tooLong.size());
  // Next has not been called, so nothing is refused yet and Space itself has to disregard the
  // length. The storage is 14 bytes, 4 of them used, which leaves a room of 10.
  small.Space(&room);
  EXPECT_LT(room, 1000u);
}

TEST(DecoderTest, MovedDecoderKeepsItsBytes) {
  FrameDecoder first(64);
  // The cut leaves the header and "a", so the frame can be completed only if the move carried over
  // both the bytes and their positions.
  const std::string stream = EncodeFrame("abc").substr(0, 5);
  first.Append(stream.data(), stream.size());
  FrameDecoder second = std::move(first);
  second.Append("bc", 2);
  std::string_view body;
  ASSERT_EQ(second.Next(&body), FrameDecoder::Status::kFrame);
  EXPECT_EQ(body, "abc");
}

// Descriptor helpers, on pipes.
class PipeTest : public ::testing::Test {
 protected:
  PipeTest() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_ = fds[0];
    write_ = fds[1];
  }
  ~PipeTest() override {
    if (read_ >= 0) close(read_);
    CloseWriter();
  }
  // Closing the write end is what lets a reader see end of input. It may be called again, since
  // write_ is reset.
  void CloseWriter() {
    if (write_ >= 0) close(write_);
    write_ = -1;
  }

  int read_ = -1;
  int write_ = -1;
};

// An empty handler is needed: an ignored signal would not interrupt the write, and the default
// action would end the process.
void IgnoreAlarm(int) {}

TEST_F(PipeTest, WriteAllContinuesAfterShortWritesAndSignals) {
  // A small pipe and a slow reader: the write blocks, signals cut it short
  // again and again, and every byte must still arrive in order.
  ASSERT_GE(fcntl(write_, F_SETPIPE_SZ, 4096), 0);
  struct sigaction action {};
  action.sa_handler = IgnoreAlarm;  // no SA_RESTART: the write is interrupted
  struct sigaction old {};
  sigaction(SIGALRM, &action, &old);
  itimerval timer{};
  timer.it_value.tv_usec = 5000;
  timer.it_interval.tv_usec = 5000;
  setitimer(ITIMER_REAL, &timer, nullptr);

  std::string sent;
  // This makes 108890 bytes against a pipe of 4096. The reader takes at most 512 bytes per 200
  // microseconds, so the transfer lasts over 40 ms and the 5 ms timer fires several times
  // meanwhile.
  for (int i = 0; i < 20000; ++i) sent += std::to_string(i) + ",";
  std::string received;
  std::thread reader([&] {
    char chunk[512];
    // The alarm may also land on this thread, so a negative result is simply tried again; only 0,
    // end of input, ends the loop.
    for (ssize_t n; (n = read(read_, chunk, sizeof chunk)) != 0;) {
      if (n > 0) received.append(chunk, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const bool ok = WriteAll(write_, sent);
  // The reader stops only at end of input, so joining it before this close would wait for ever.
  CloseWriter();
  reader.join();
  // The timer is stopped before the old handler returns; a late alarm under the default action
  // would kill the test program.
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);

  EXPECT_TRUE(ok);
  EXPECT_EQ(received, sent);
}

TEST_F(PipeTest, WriteAllReportsAFailedWrite) {
  struct sigaction ignore {};
  // Writing to a pipe without a reader raises SIGPIPE, which ends the process by default; when it
  // is ignored, write fails with EPIPE instead.
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  sigaction(SIGPIPE, &ignore, &old);
  close(read_);
  read_ = -1;
  errno = 0;
  EXPECT_FALSE(WriteAll(write_, "D"));
  EXPECT_EQ(errno, EPIPE);
  sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(PipeTest, ReadFrameTellsFramesFromTheEndOfInput) {
  // The last frame is cut to its header and "c". Its failure and a refusal both return false, so
  // refusedLength is checked at the end to tell them apart.
  ASSERT_TRUE(WriteAll(write_, EncodeFrame("first") + EncodeFrame("") + EncodeFrame("cut").substr(0, 5)));
  CloseWriter();
  FrameDecoder decoder(64);
  std::string_view body;
  ASSERT_TRUE(ReadFrame(read_, &decoder, &body));
  EXPECT_EQ(body, "first");
  ASSERT_TRUE(ReadFrame(read_, &decoder, &body));
  EXPECT_EQ(body, "");
  EXPECT_FALSE(ReadFrame(read_, &decoder, &body));  // cut off by the end
  EXPECT_EQ(decoder.refusedLength(), 0u);
}

TEST_F(PipeTest, ReadFrameRefusesALongFrameFromItsHeader) {
  ASSERT_TRUE(WriteAll(write_, Header(65)));  // the body never comes
  FrameDecoder decoder(64);
  std::string_view body;
  // The writer is still open, so waiting for the 65 announced bytes would block here for ever.
  EXPECT_FALSE(ReadFrame(read_, &decoder, &body));
  EXPECT_EQ(decoder.refusedLength(), 65u);
}

TEST_F(PipeTest, ReadAvailableTakesWhatIsThereWithoutBlocking) {
  FrameDecoder decoder(64);
  ReadAvailable(read_, &decoder);  // an empty blocking pipe: returns at once
  EXPECT_EQ(decoder.Pending(), 0u);
  const std::string stream = EncodeFrame("a") + EncodeFrame("b").substr(0, 2);
  ASSERT_TRUE(WriteAll(write_, stream));
  ReadAvailable(read_, &decoder);
  EXPECT_EQ(decoder.Pending(), stream.size());
  // The pipe was created in blocking mode and must still be in it after the reads.
  EXPECT_EQ(fcntl(read_, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(PipeTest, ReadAvailableFramesTellsWholeFramesFromACutOffEnd) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> bodies;
    bool whole;
  };
  const Case cases[] = {
      {"nothing", "", {}, true},
      {"two whole frames", EncodeFrame("a") + EncodeFrame("bc"), {"a", "bc"}, true},
      {"a body cut off", EncodeFrame("a") + EncodeFrame("bc").substr(0, 5), {"a"}, false},
      {"a header cut off", EncodeFrame("a") + Header(1).substr(0, 3), {"a"}, false},
      {"a frame too long", EncodeFrame("a") + Header(65), {"a"}, false},
  };
  // The cases share one pipe, so each call has to empty it, or leftovers would run into the next
  // stream. Cut-off bytes vanish with the decoder that each call creates for itself.
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteAll(write_, c.stream)) << c.name;
    std::vector<std::string> bodies;
    EXPECT_EQ(ReadAvailableFrames(read_, 64, &bodies), c.whole) << c.name;
    EXPECT_EQ(bodies, c.bodies) << c.name;
  }
}

}  // namespace
}  // namespace quorvin
