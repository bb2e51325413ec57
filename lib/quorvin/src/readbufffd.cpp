#include "quorvin/readbufffd.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

namespace quorvin {
namespace {

// Bounds the work of one call when a peer keeps sending empty messages as
// fast as they are skipped; the caller waits and asks again.
constexpr int kMaxEmptyPerCall = 64;

bool IsTransient(int err) { return err == EINTR || err == EAGAIN || err == EWOULDBLOCK; }

// Puts a buffer that takes the longest body and its terminator in place of
// the caller's; false, leaving the caller's, if there is no memory for it.
bool Enlarge(char** buffer, unsigned int* size) {
  constexpr unsigned int kSize = ReadBuffFD::kMaxMessageLength + 1;
  // Not value-initialised: pages no message reaches stay untouched.
  char* larger = new (std::nothrow) char[kSize];
  if (larger == nullptr) return false;
  delete[] * buffer;
  *buffer = larger;
  *size = kSize;
  return true;
}

}  // namespace

ReadBuffFD::ReadBuffFD(int fd) : mFd(fd), mDecoder(kMaxMessageLength) {}

ReadBuffFD::~ReadBuffFD() = default;

int ReadBuffFD::readLengthPrefixed(char** buffer, unsigned int* size) {
  if (buffer == nullptr || size == nullptr || *buffer == nullptr) return -1;

  for (int skipped = 0;;) {
    // Hand out the first whole message already buffered, skipping empty ones.
    std::string_view body;
    FrameDecoder::Status status;
    while ((status = mDecoder.Next(&body)) == FrameDecoder::Status::kFrame && body.empty()) ++skipped;
    if (status == FrameDecoder::Status::kTooLong) return -1;
    if (status == FrameDecoder::Status::kFrame) {
      if (body.size() >= *size && !Enlarge(buffer, size)) return -1;
      std::memcpy(*buffer, body.data(), body.size());
      return static_cast<int>(body.size());
    }
    if (skipped >= kMaxEmptyPerCall) return 0;

    // Between messages, read only what is there now (poll with no time-out):
    // a blocking descriptor never blocks here, its flags stay as the owner
    // set them, and the caller does the waiting (and counts its waits). Once
    // a message has begun (a byte of it, prefix included, is buffered), wait
    // here for the rest: poll sleeps until bytes come or the peer closes, so
    // a peer that stalls inside a message costs no CPU, and a message that
    // comes in many pieces costs the caller one wait, not one per piece. A
    // message that arrives whole never gets to that wait: one poll and one
    // read, as ever. The time-out is the whole waiting policy; a reader that
    // made the descriptor non-blocking itself would read first and poll, with
    // the same time-out, only when a read finds nothing (EAGAIN).
    const bool begun = mDecoder.Pending() > 0;
    pollfd pfd{mFd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, begun ? -1 : 0);
    if (ready < 0) return IsTransient(errno) ? 0 : -1;
    if (ready == 0) return 0;
    ssize_t got;
    try {
      got = ReadOnce(mFd, &mDecoder);
    } catch (const std::bad_alloc&) {
      return -1;  // no room for the message's body
    }
    if (got < 0) return IsTransient(errno) ? 0 : -1;
    if (got == 0) return 0;  // end of input; a cut-off message stays unfinished
  }
}

}  // namespace quorvin
