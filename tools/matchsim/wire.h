// Frames on the pipes between the simulator and an agent.
//
// Both directions carry the same frame, with no terminator and no padding:
//
//   byte  0      1      2      3      4 ...................... 4+N-1
//        +------+------+------+------+---------------------------+
//        |  N, unsigned 32-bit,      |  body: N bytes of text    |
//        |  big-endian (high first)  |                           |
//        +------+------+------+------+---------------------------+
//
// The simulator sends messages whose first byte names the kind ('D'
// initialisation, 'S' sensation); the agent sends one frame per command or
// reply ("A(kick 30 100)", "I", "D"). The reply "D" is the five bytes
// 00 00 00 01 44.
#ifndef MATCHSIM_WIRE_H_
#define MATCHSIM_WIRE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace matchsim {
namespace wire {

constexpr std::size_t kHeaderSize = 4;
/// A frame announcing a longer body is taken as a broken link. Agents send
/// bodies of a few dozen bytes; the simulator's sensations stay below 8 KiB.
constexpr std::uint32_t kMaxBody = 64 * 1024;

/// The frame that carries `body`.
inline std::string EncodeFrame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string frame;
  frame.reserve(kHeaderSize + body.size());
  frame.push_back(static_cast<char>((n >> 24) & 0xff));
  frame.push_back(static_cast<char>((n >> 16) & 0xff));
  frame.push_back(static_cast<char>((n >> 8) & 0xff));
  frame.push_back(static_cast<char>(n & 0xff));
  frame.append(body.data(), body.size());
  return frame;
}

/// Cuts a byte stream into frame bodies. Bytes go in as they arrive, in any
/// pieces; whole bodies come out in order.
class FrameReader {
 public:
  enum class Status {
    kFrame,     // *body holds the next body
    kNeedMore,  // no whole frame buffered yet
    kTooLong,   // the next frame announces more than kMaxBody bytes; the
                // stream cannot be trusted any more
  };

  void Append(const char* data, std::size_t size) { mBuffer.append(data, size); }

  Status Next(std::string* body) {
    if (mBuffer.size() - mStart < kHeaderSize) return Status::kNeedMore;
    const auto* p = reinterpret_cast<const unsigned char*>(mBuffer.data() + mStart);
    const std::uint32_t n = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                            (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    if (n > kMaxBody) return Status::kTooLong;
    if (mBuffer.size() - mStart - kHeaderSize < n) return Status::kNeedMore;
    body->assign(mBuffer, mStart + kHeaderSize, n);
    mStart += kHeaderSize + n;
    // Drop consumed bytes once they dominate, so the buffer stays small.
    if (mStart > 4096 && mStart * 2 > mBuffer.size()) {
      mBuffer.erase(0, mStart);
      mStart = 0;
    }
    return Status::kFrame;
  }

  /// Bytes received but not yet handed out as a body (a partial frame).
  std::size_t Pending() const { return mBuffer.size() - mStart; }

 private:
  std::string mBuffer;
  std::size_t mStart = 0;
};

}  // namespace wire
}  // namespace matchsim

#endif  // MATCHSIM_WIRE_H_
