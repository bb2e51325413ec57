// Buffered reader of length-prefixed messages from a descriptor.
//
// Wire format of one message:
//   bytes 0..3   body length N, unsigned 32-bit big-endian
//   bytes 4..N+3 the body
#ifndef QUORVIN_READBUFFFD_H_
#define QUORVIN_READBUFFFD_H_

#include <cstddef>
#include <vector>

namespace quorvin {

class ReadBuffFD {
 public:
  /// Reads only from `fd`, which it neither owns nor closes.
  explicit ReadBuffFD(int fd);
  ~ReadBuffFD();
  ReadBuffFD(const ReadBuffFD&) = delete;
  ReadBuffFD& operator=(const ReadBuffFD&) = delete;

  /// Hands out the next whole message body: copies it to the start of
  /// *buffer and returns its length (> 0). Never blocks: it reads only what
  /// the descriptor has available, and returns 0 when no whole message is
  /// there yet, also at end of input. Returns < 0 when reading failed or a
  /// message announces a body longer than *size (detected from the prefix,
  /// before the body is read). Empty messages are skipped. Never writes more
  /// than *size bytes into *buffer, and leaves *buffer and *size as they are.
  /// Several messages that arrived together are handed out one per call.
  int readLengthPrefixed(char** buffer, unsigned int* size);

 private:
  int mFd;
  std::vector<char> mData;  // bytes read but not yet handed out
  size_t mStart = 0;        // first unconsumed byte in mData
  size_t mEnd = 0;          // one past the last byte read
};

}  // namespace quorvin

#endif  // QUORVIN_READBUFFFD_H_
