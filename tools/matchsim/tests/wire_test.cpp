/*
 * Checks the frame layout byte for byte through EncodeFrame, then feeds encoded frames to a
 * FrameReader whole, split and one byte at a time. Append only buffers; Next hands out the bodies,
 * and Pending tells what is left over.
 */
#include "wire.h"

#include <gtest/gtest.h>

namespace matchsim {
namespace {

using wire::FrameReader;

TEST(WireTest, ReplyDIsFiveBytesWithBigEndianLength) {
  // The explicit 5 is needed: without it the string would end at the first zero byte.
  EXPECT_EQ(wire::EncodeFrame("D"), std::string("\x00\x00\x00\x01\x44", 5));
}

TEST(WireTest, EmptyBodyIsFourZeroBytes) { EXPECT_EQ(wire::EncodeFrame(""), std::string(4, '\0')); }

TEST(WireTest, LengthOver255UsesTheHigherBytes) {
  const std::string frame = wire::EncodeFrame(std::string(0x0102, 'x'));
  EXPECT_EQ(frame.substr(0, 4), std::string("\x00\x00\x01\x02", 4));
  EXPECT_EQ(frame.size(), 4u + 0x0102u);
}

TEST(WireTest, FramesArrivingByteByByteComeOutWholeAndInOrder) {
  const std::string stream = wire::EncodeFrame("A(create)") + wire::EncodeFrame("") + wire::EncodeFrame("D");
  FrameReader reader;
  std::vector<std::string> bodies;
  std::string body;
  for (char c : stream) {
    // Next runs after each byte, so the empty body comes out on its fourth header byte.
    reader.Append(&c, 1);
    while (reader.Next(&body) == FrameReader::Status::kFrame) bodies.push_back(body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"A(create)", "", "D"}));
  EXPECT_EQ(reader.Pending(), 0u);
}

TEST(WireTest, PartialFrameWaitsForTheRest) {
  const std::string frame = wire::EncodeFrame("A(kick 30 100)");
  FrameReader reader;
  reader.Append(frame.data(), frame.size() - 1);
  std::string body;
  EXPECT_EQ(reader.Next(&body), FrameReader::Status::kNeedMore);
  // kNeedMore consumes nothing: 17 of the 18 bytes stay pending, header included.
  EXPECT_EQ(reader.Pending(), frame.size() - 1);
  reader.Append(frame.data() + frame.size() - 1, 1);
  ASSERT_EQ(reader.Next(&body), FrameReader::Status::kFrame);
  EXPECT_EQ(body, "A(kick 30 100)");
}

TEST(WireTest, AbsurdLengthIsReportedNotAwaited) {
  FrameReader reader;
  // 0x7f000000 exceeds kMaxBody, so the header alone decides.
  reader.Append("\x7f\x00\x00\x00", 4);
  std::string body;
  EXPECT_EQ(reader.Next(&body), FrameReader::Status::kTooLong);
}

TEST(WireTest, LongStreamsDoNotKeepConsumedBytes) {
  FrameReader reader;
  // At 1004 bytes a frame, the fifth Next brings the consumed count to 5020, past 4096, and the
  // buffer is erased.
  const std::string frame = wire::EncodeFrame(std::string(1000, 'a'));
  std::string body;
  for (int i = 0; i < 100; ++i) {
    reader.Append(frame.data(), frame.size());
    ASSERT_EQ(reader.Next(&body), FrameReader::Status::kFrame);
  }
  EXPECT_EQ(reader.Pending(), 0u);
}

}  // namespace
}  // namespace matchsim
