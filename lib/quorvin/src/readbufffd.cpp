#include "quorvin/readbufffd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace quorvin {
namespace {

constexpr size_t kPrefixSize = 4;

// Large enough for a typical 8 KiB body with its prefix, so that a burst of
// messages usually comes in with one read and the buffer never has to grow.
constexpr size_t kInitialCapacity = 16384;

// Bounds the work of one call when a peer keeps sending empty messages as
// fast as they are skipped; the caller waits and asks again.
constexpr int kMaxReadsPerCall = 64;

uint32_t DecodeLength(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

bool IsTransient(int err) { return err == EINTR || err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

ReadBuffFD::ReadBuffFD(int fd) : mFd(fd), mData(kInitialCapacity) {}

ReadBuffFD::~ReadBuffFD() = default;

int ReadBuffFD::readLengthPrefixed(char** buffer, unsigned int* size) {
  if (buffer == nullptr || size == nullptr || *buffer == nullptr) return -1;
  // The length is returned as an int, so a body above INT_MAX never fits.
  const size_t limit = *size < static_cast<unsigned int>(INT_MAX) ? *size : INT_MAX;

  for (int reads = 0;; ++reads) {
    // Hand out the first whole message already buffered, skipping empty ones.
    while (mEnd - mStart >= kPrefixSize) {
      const uint32_t length = DecodeLength(&mData[mStart]);
      if (length == 0) {
        mStart += kPrefixSize;
        continue;
      }
      if (length > limit) return -1;
      if (mEnd - mStart - kPrefixSize < length) break;
      std::memcpy(*buffer, &mData[mStart + kPrefixSize], length);
      mStart += kPrefixSize + length;
      if (mStart == mEnd) mStart = mEnd = 0;
      return static_cast<int>(length);
    }
    if (reads == kMaxReadsPerCall) return 0;

    // Make room behind the incomplete rest: move it to the front, and grow
    // the buffer if the body it announces (already checked against the
    // caller's size) is longer than the buffer can hold.
    if (mStart > 0) {
      std::memmove(mData.data(), mData.data() + mStart, mEnd - mStart);
      mEnd -= mStart;
      mStart = 0;
    }
    if (mEnd >= kPrefixSize) {
      const size_t needed = kPrefixSize + DecodeLength(mData.data());
      if (needed > mData.size()) {
        try {
          mData.resize(needed);
        } catch (const std::bad_alloc&) {
          return -1;
        }
      }
    }

    // Read only what is there now, so that a blocking descriptor never
    // blocks and its flags stay as the owner set them.
    pollfd pfd{mFd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 0);
    if (ready < 0) return IsTransient(errno) ? 0 : -1;
    if (ready == 0) return 0;
    const ssize_t got = ::read(mFd, mData.data() + mEnd, mData.size() - mEnd);
    if (got < 0) return IsTransient(errno) ? 0 : -1;
    if (got == 0) return 0;  // end of input; a cut-off message stays unfinished
    mEnd += static_cast<size_t>(got);
  }
}

}  // namespace quorvin
