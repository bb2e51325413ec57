// Buffered reader of length-prefixed messages from a descriptor; the frame
// layout is in quorvin/frame.h.
#ifndef QUORVIN_READBUFFFD_H_
#define QUORVIN_READBUFFFD_H_

#include <cstdint>

#include "quorvin/frame.h"

namespace quorvin {

class ReadBuffFD {
 public:
  /// The longest message body handed out (1 MiB); a message announcing more
  /// is refused.
  static constexpr uint32_t kMaxMessageLength = 1u << 20;

  /// Reads only from `fd`, which it neither owns nor closes.
  explicit ReadBuffFD(int fd);
  ~ReadBuffFD();
  ReadBuffFD(const ReadBuffFD&) = delete;
  ReadBuffFD& operator=(const ReadBuffFD&) = delete;

  /// Hands out the next whole message body: copies it to the start of
  /// *buffer and returns its length (> 0). Between messages it never
  /// blocks: it reads only what is there (a pipe or socket with RWF_NOWAIT,
  /// anything else after asking poll), returning 0 when nothing of a next
  /// message has arrived. The descriptor's flags are never changed. The
  /// call right after a message, when nothing of the next one is buffered,
  /// answers 0 without reading at all: the caller waits for the descriptor,
  /// as after any 0, and the next call reads. (In lockstep the next message
  /// cannot be there yet, so a turn costs the wait and one read.)
  /// Once part of a message has arrived (a byte of its prefix is enough), it
  /// waits for the rest, however many pieces it comes in and however long
  /// they take, sleeping in poll meanwhile; so 0 means "no message begun",
  /// except at end of input (also in the middle of a message: the cut-off
  /// message stays unfinished and every call answers 0), after an
  /// interrupted wait (EINTR), and after 64 empty messages skipped in one
  /// call. Several messages that arrived together are handed out one per
  /// call; empty messages are skipped.
  ///
  /// Returns < 0 when reading failed, and when a message announces a body
  /// longer than kMaxMessageLength: that is seen from the prefix alone,
  /// before any of the body is read or room is made for it, and
  /// refusedLength() then tells the length announced. Later calls fail too.
  ///
  /// The buffer: a body always leaves at least one byte of *buffer free
  /// behind it, so that the caller can terminate it. A body of *size bytes or
  /// more makes the reader put a buffer of kMaxMessageLength + 1 bytes in
  /// place through the two pointers and release the old one with delete[]:
  /// *buffer must come from new[], and the caller releases the replacement
  /// with delete[] likewise. A buffer that size (or larger) is never
  /// replaced, so this happens at most once. So the longest body is
  /// kMaxMessageLength (1048576) bytes, and bodies shorter than the caller's
  /// first *size leave its buffer in place. Never writes more than *size
  /// bytes into *buffer; *buffer and *size change only when the buffer is
  /// replaced. Fails (< 0, refusedLength() 0) if the replacement cannot be
  /// allocated, leaving the buffer as it is.
  int readLengthPrefixed(char** buffer, unsigned int* size);

  /// The length the refused message announced, once a call has failed for
  /// that reason; 0 otherwise.
  uint32_t refusedLength() const { return mDecoder.refusedLength(); }

 private:
  // How the descriptor is read between messages without waiting: decided
  // at the first call from what the descriptor is.
  enum class Ask { kUnknown, kNoWait, kPoll };
  static Ask AskFor(int fd);

  int mFd;
  Ask mAsk = Ask::kUnknown;
  bool mHandedOut = false;  // the last call handed out a message
  FrameDecoder mDecoder;    // bytes read but not yet handed out
};

}  // namespace quorvin

#endif  // QUORVIN_READBUFFFD_H_
