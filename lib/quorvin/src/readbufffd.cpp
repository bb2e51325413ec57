#include "quorvin/readbufffd.h"

#include <poll.h>
#include <sys/stat.h>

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

ReadBuffFD::Ask ReadBuffFD::AskFor(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return Ask::kPoll;  // the read reports the error
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? Ask::kNoWait : Ask::kPoll;
}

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
      mHandedOut = true;
      return static_cast<int>(body.size());
    }
    if (skipped >= kMaxEmptyPerCall) return 0;
    // Right after a message, with nothing of the next one here, the next
    // one is not asked for: a peer in lockstep sends it only after the
    // answer to this one, and the caller's wait looks at the descriptor
    // anyway. The call after that reads.
    const bool afterMessage = mHandedOut;
    mHandedOut = false;
    if (afterMessage && skipped == 0 && mDecoder.Pending() == 0) return 0;

    // Between messages, read only what is there now, and let the caller do
    // the waiting (and count its waits). Once a message has begun (a byte
    // of it, prefix included, is buffered), wait here for the rest: poll
    // sleeps until bytes come or the peer closes, so a peer that stalls
    // inside a message costs no CPU, and a message that comes in many pieces
    // costs the caller one wait, not one per piece. The descriptor's flags
    // stay as its owner set them: a pipe or a socket is read with
    // RWF_NOWAIT, which answers EAGAIN at once when it is empty (one system
    // call where a message is there, none spent asking first); anything
    // else is asked with poll before each read.
    const bool begun = mDecoder.Pending() > 0;
    if (mAsk == Ask::kUnknown) mAsk = AskFor(mFd);
    if (mAsk == Ask::kPoll) {
      pollfd pfd{mFd, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, begun ? -1 : 0);
      if (ready < 0) return IsTransient(errno) ? 0 : -1;
      if (ready == 0) return 0;
    }
    ssize_t got;
    try {
      got = mAsk == Ask::kPoll ? ReadOnce(mFd, &mDecoder) : ReadOnceNow(mFd, &mDecoder);
    } catch (const std::bad_alloc&) {
      return -1;  // no room for the message's body
    }
    if (got < 0 && mAsk == Ask::kNoWait) {
      if (errno == EOPNOTSUPP) {
        mAsk = Ask::kPoll;  // an older kernel: ask the old way from now on
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!begun) return 0;
        pollfd pfd{mFd, POLLIN, 0};
        if (::poll(&pfd, 1, -1) < 0) return IsTransient(errno) ? 0 : -1;
        continue;
      }
    }
    if (got < 0) return IsTransient(errno) ? 0 : -1;
    if (got == 0) return 0;  // end of input; a cut-off message stays unfinished
  }
}

}  // namespace quorvin
