// Feeds the length-prefixed frame reader an arbitrary byte stream in
// arbitrary chunks and checks every answer against a model of the stream.
//
// Input layout:
//   byte 0..1   the caller's buffer size, big-endian, taken modulo 10001
//   byte 2      bit 0: socket pair instead of pipe; bits 1..5: number of
//               chunk codes that follow (0 to 31)
//   codes       one byte per chunk, used in turn and repeated: bits 1..7
//               give the chunk length (0..63 -> 1..64 bytes, 64..127 ->
//               128..8192 bytes in steps of 128), bit 0 asks the reader for
//               everything it has after the chunk is written
//   the rest    the byte stream
//
// What must hold, whatever the bytes:
//   - the reader never writes outside the caller's buffer (the buffer is
//     allocated with exactly that size, so the address sanitizer sees any
//     overrun) and leaves the buffer pointer and size as they were;
//   - every message it hands out is the next non-empty frame of the stream,
//     whole, and no longer than the buffer;
//   - once the descriptor is drained, every whole frame that was written has
//     been handed out: a message must never wait in the reader while the
//     caller sleeps on an empty descriptor;
//   - a frame announcing more than the buffer holds is refused (< 0) as soon
//     as its prefix has arrived, after the frames before it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quorvin/readbufffd.h"

namespace {

constexpr size_t kPrefixSize = 4;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "frame reader contract broken: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

uint32_t DecodeLength(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// What the stream holds for a reader whose buffer takes `limit` bytes: the
// non-empty messages in order, each with the stream offset at which it is
// complete, and where a refused frame's prefix ends (0 if none).
struct Model {
  struct Message {
    size_t begin;  // first body byte in the stream
    size_t length;
    size_t complete;  // stream offset one past the body
  };
  std::vector<Message> messages;
  size_t refusedAt = 0;
};

Model ModelOf(const uint8_t* stream, size_t size, size_t limit) {
  Model model;
  size_t pos = 0;
  while (size - pos >= kPrefixSize) {
    const uint32_t length = DecodeLength(stream + pos);
    if (length == 0) {
      pos += kPrefixSize;
      continue;
    }
    if (length > limit) {
      model.refusedAt = pos + kPrefixSize;
      break;
    }
    if (size - pos - kPrefixSize < length) break;
    model.messages.push_back({pos + kPrefixSize, length, pos + kPrefixSize + length});
    pos += kPrefixSize + length;
  }
  return model;
}

size_t Pending(int fd) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

class Harness {
 public:
  Harness(const uint8_t* stream, size_t size, unsigned int capacity, bool socketPair)
      : mStream(stream),
        mCapacity(capacity),
        mModel(ModelOf(stream, size, capacity)),
        // Exactly the caller's size: one byte more written is a heap overflow.
        mStorage(new char[capacity]) {
    int fds[2] = {-1, -1};
    const int made = socketPair ? socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : pipe(fds);
    Check(made == 0, "cannot make the descriptor pair");
    mReadFd = fds[0];
    mWriteFd = fds[1];
    // Only the writing side is non-blocking, so that a full descriptor hands
    // control back here; the reader gets a blocking descriptor, as the agent.
    fcntl(mWriteFd, F_SETFL, fcntl(mWriteFd, F_GETFL) | O_NONBLOCK);
    mReader = std::make_unique<quorvin::ReadBuffFD>(mReadFd);
  }

  ~Harness() {
    mReader.reset();
    if (mReadFd >= 0) close(mReadFd);
    if (mWriteFd >= 0) close(mWriteFd);
  }

  // Writes [mWritten, end) of the stream; false once the reader has refused.
  bool Write(size_t end) {
    while (mWritten < end) {
      const ssize_t n = write(mWriteFd, mStream + mWritten, end - mWritten);
      if (n > 0) {
        mWritten += static_cast<size_t>(n);
        continue;
      }
      Check(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR), "write failed");
      // The descriptor is full: the reader must make room.
      if (!Drain()) return false;
    }
    return true;
  }

  // Asks the reader until it has nothing more and the descriptor is empty;
  // false once it has refused a frame.
  bool Drain() {
    for (;;) {
      const int got = Call();
      if (got < 0) return false;
      if (got == 0 && Pending(mReadFd) == 0) break;
    }
    // Everything written has reached the reader: every message complete in
    // the written part must be out, and a refused prefix must have been seen.
    size_t due = 0;
    while (due < mModel.messages.size() && mModel.messages[due].complete <= mWritten) ++due;
    Check(mHandedOut == due, "a whole message stayed in the reader while the descriptor was empty");
    Check(mModel.refusedAt == 0 || mModel.refusedAt > mWritten, "an oversized frame was not refused");
    return true;
  }

  void Finish() {
    if (mRefused) return;
    close(mWriteFd);
    mWriteFd = -1;
    if (!Drain()) return;
    Check(mHandedOut == mModel.messages.size(), "messages were lost at the end of input");
    // Nothing more at end of input, however often asked.
    for (int i = 0; i < 3; ++i) Check(Call() == 0, "a message appeared after the end of input");
  }

 private:
  // One call, checked against the model.
  int Call() {
    char* buffer = mStorage.get();
    unsigned int size = mCapacity;
    const int got = mReader->readLengthPrefixed(&buffer, &size);
    Check(buffer == mStorage.get() && size == mCapacity, "the buffer or its size was changed");
    if (got < 0) {
      Check(mHandedOut == mModel.messages.size() && mModel.refusedAt != 0 && mModel.refusedAt <= mWritten,
            "a read failed where the stream holds no oversized frame");
      mRefused = true;
      return got;
    }
    if (got > 0) {
      Check(mHandedOut < mModel.messages.size(), "a message was handed out that the stream does not hold");
      const Model::Message& expected = mModel.messages[mHandedOut];
      Check(static_cast<size_t>(got) <= mCapacity, "a message longer than the buffer was handed out");
      Check(static_cast<size_t>(got) == expected.length, "a message has the wrong length");
      Check(expected.complete <= mWritten, "a message was handed out before it was written");
      Check(std::memcmp(buffer, mStream + expected.begin, expected.length) == 0,
            "a message has the wrong bytes");
      ++mHandedOut;
    }
    return got;
  }

  const uint8_t* mStream;
  unsigned int mCapacity;
  Model mModel;
  std::unique_ptr<char[]> mStorage;
  int mReadFd = -1;
  int mWriteFd = -1;
  std::unique_ptr<quorvin::ReadBuffFD> mReader;
  size_t mWritten = 0;
  size_t mHandedOut = 0;
  bool mRefused = false;
};

size_t ChunkLength(uint8_t code) {
  const unsigned v = code >> 1;
  return v < 64 ? v + 1 : (v - 63) * 128;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const unsigned int capacity = ((unsigned{data[0]} << 8) | data[1]) % 10001;
  const bool socketPair = (data[2] & 1) != 0;
  size_t codeCount = (data[2] >> 1) & 31;
  if (codeCount > size - 3) codeCount = size - 3;
  const uint8_t* codes = data + 3;
  const uint8_t* stream = codes + codeCount;
  const size_t streamSize = size - 3 - codeCount;

  Harness harness(stream, streamSize, capacity, socketPair);
  size_t written = 0;
  for (size_t i = 0; written < streamSize; ++i) {
    const uint8_t code = codeCount > 0 ? codes[i % codeCount] : 0xff;
    const size_t chunk = std::min(ChunkLength(code), streamSize - written);
    written += chunk;
    if (!harness.Write(written)) return 0;
    if ((code & 1) != 0 && !harness.Drain()) return 0;
  }
  harness.Finish();
  return 0;
}
