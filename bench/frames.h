// Length-prefixed frames on blocking pipes, for the benchmark's programs.
//
//   bytes 0..3   body length N, unsigned 32-bit big-endian
//   bytes 4..N+3 the body
#ifndef STRIKEL_BENCH_FRAMES_H_
#define STRIKEL_BENCH_FRAMES_H_

#include <errno.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

/// Writes all of [data, data + size) to `fd`; false on an error.
inline bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

/// `body` with its 4-byte length prefix.
inline std::string Frame(const std::string& body) {
  const uint32_t n = static_cast<uint32_t>(body.size());
  std::string frame;
  frame.reserve(body.size() + 4);
  frame.push_back(static_cast<char>(n >> 24));
  frame.push_back(static_cast<char>(n >> 16));
  frame.push_back(static_cast<char>(n >> 8));
  frame.push_back(static_cast<char>(n));
  frame += body;
  return frame;
}

/// Reads frames from a blocking descriptor through a buffer of its own.
class FrameReader {
 public:
  explicit FrameReader(int fd) : mFd(fd) {}

  /// The next frame's body; false at end of input or on an error (a frame
  /// cut off by the end of input included).
  bool Next(std::string* body) {
    for (;;) {
      if (mData.size() - mStart >= 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(mData.data() + mStart);
        const uint32_t n = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        if (mData.size() - mStart - 4 >= n) {
          body->assign(mData, mStart + 4, n);
          mStart += 4 + n;
          return true;
        }
      }
      if (mStart > 0) {
        mData.erase(0, mStart);
        mStart = 0;
      }
      char chunk[65536];
      const ssize_t got = ::read(mFd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      mData.append(chunk, static_cast<size_t>(got));
    }
  }

 private:
  int mFd;
  std::string mData;
  size_t mStart = 0;
};

}  // namespace bench

#endif  // STRIKEL_BENCH_FRAMES_H_
