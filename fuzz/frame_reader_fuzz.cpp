// Feeds an arbitrary byte stream in arbitrary chunks to the frame decoder
// and, through a descriptor, to the length-prefixed message reader, and
// checks every answer of both against a model of the stream.
//
// Input layout:
//   byte 0..1   the reader's first buffer size, big-endian, taken modulo
//               10001; also the longest body the decoder accepts
//   byte 2      bit 0: socket pair instead of pipe; bits 1..5: number of
//               chunk codes that follow (0 to 31); bit 6: the decoder gets
//               its bytes through Space and Commit instead of Append; bit 7:
//               the reader is made to wait for the rest of a frame (below)
//   codes       one byte per chunk, used in turn and repeated: bits 1..7
//               give the chunk length (0..63 -> 1..64 bytes, 64..127 ->
//               128..8192 bytes in steps of 128), bit 0 asks the reader for
//               everything it has after the chunk is written
//   the rest    the byte stream
//
// What must hold for the reader, whatever the bytes:
//   - it never writes outside the caller's buffer (the buffer is allocated
//     with exactly that size, so the address sanitizer sees any overrun);
//   - every message it hands out is the next non-empty frame of the stream,
//     whole, with at least one byte of the buffer left free behind it;
//   - it replaces the caller's buffer only for a message that needs it (one
//     at least as long as the buffer), with one of the longest message's
//     size plus one, and so at most once;
//   - once the descriptor is drained, every whole frame that was written has
//     been handed out: a message must never wait in the reader while the
//     caller sleeps on an empty descriptor;
//   - it answers 0 ("nothing yet") only between messages, with nothing left
//     in the descriptor, at end of input, or after skipping 64 empty
//     messages in one call (or when a signal ends its wait): once part of a
//     frame has arrived it waits for the rest. So when the written part of
//     the stream ends inside a frame, the target asks for the whole messages
//     before it; with bit 7 (for the first four such frames) and whenever the
//     descriptor is full, it then asks once more while a second thread
//     writes the rest of that frame (or, if the stream ends inside it, the
//     rest of the stream, and closes the descriptor);
//   - a frame announcing more than the longest message is refused (< 0, with
//     the length it announced) as soon as its prefix has arrived, after the
//     frames before it.
// And for the decoder: every body it hands out is the next frame's, empty
// ones included, as soon as the frame is whole; a frame announcing more than
// it accepts is refused as soon as its header is in, and from then on it
// answers nothing else; what it holds back is exactly the unfinished rest;
// Space makes room for the whole frame being received.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quorvin/frame.h"
#include "quorvin/readbufffd.h"

namespace {

using quorvin::FrameDecoder;
using quorvin::ReadBuffFD;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "frame reader contract broken: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// Read independently of the code under test: four bytes, high first.
uint32_t Length(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// What the stream holds for a reader that accepts bodies of up to `limit`
// bytes: the messages in order (without the empty ones if `skipEmpty`),
// each with the stream offset at which it is complete, where each frame and
// each empty one ends, and where a refused frame's prefix ends (0 if none).
struct Model {
  struct Message {
    size_t begin;  // first body byte in the stream
    size_t length;
    size_t complete;  // stream offset one past the body
  };
  std::vector<Message> messages;
  std::vector<size_t> frameEnds;  // of every whole frame, ascending
  std::vector<size_t> emptyEnds;  // of the empty ones
  size_t refusedAt = 0;
  uint32_t refusedLength = 0;
  size_t streamSize = 0;

  /// Whether a stream cut at `offset` ends between frames (or past a refused
  /// prefix, where nothing more is read): a reader that has everything
  /// before it never has a message begun.
  bool AtBoundary(size_t offset) const {
    return offset == 0 || std::binary_search(frameEnds.begin(), frameEnds.end(), offset) ||
           (refusedAt != 0 && offset >= refusedAt);
  }
  /// The messages complete within the first `offset` bytes.
  size_t Due(size_t offset) const {
    size_t due = 0;
    while (due < messages.size() && messages[due].complete <= offset) ++due;
    return due;
  }
  /// Where the frame that `offset` lies inside ends: its end, the end of a
  /// refused frame's prefix, or the end of the stream if it is cut off.
  size_t EndOfFrameAt(size_t offset) const {
    const auto next = std::upper_bound(frameEnds.begin(), frameEnds.end(), offset);
    if (next != frameEnds.end()) return *next;
    return refusedAt > offset ? refusedAt : streamSize;
  }
  /// The empty frames that end in (from, to].
  size_t EmptiesIn(size_t from, size_t to) const {
    return static_cast<size_t>(std::upper_bound(emptyEnds.begin(), emptyEnds.end(), to) -
                               std::upper_bound(emptyEnds.begin(), emptyEnds.end(), from));
  }
};

Model ModelOf(const uint8_t* stream, size_t size, size_t limit, bool skipEmpty) {
  Model model;
  model.streamSize = size;
  size_t pos = 0;
  while (size - pos >= 4) {
    const uint32_t length = Length(stream + pos);
    if (length > limit) {
      model.refusedAt = pos + 4;
      model.refusedLength = length;
      break;
    }
    if (size - pos - 4 < length) break;
    if (length > 0 || !skipEmpty) model.messages.push_back({pos + 4, length, pos + 4 + length});
    pos += 4 + length;
    model.frameEnds.push_back(pos);
    if (length == 0) model.emptyEnds.push_back(pos);
  }
  return model;
}

size_t Pending(int fd) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

// The decoder, fed the stream as it is written, and drained after each piece.
class DecoderCheck {
 public:
  DecoderCheck(const uint8_t* stream, size_t size, uint32_t maxBody, bool throughSpace)
      : mStream(stream),
        mModel(ModelOf(stream, size, maxBody, false)),
        mDecoder(maxBody),
        mThroughSpace(throughSpace) {}

  void Feed(size_t end) {
    const char* bytes = reinterpret_cast<const char*>(mStream);
    if (!mThroughSpace) {
      mDecoder.Append(bytes + mFed, end - mFed);
      mFed = end;
    }
    while (mFed < end) {
      const size_t pending = mDecoder.Pending();
      size_t room = 0;
      char* space = mDecoder.Space(&room);
      Check(room >= 1, "Space made no room");
      if (!mRefused && pending >= 4) {
        const uint32_t length = Length(mStream + mFed - pending);
        Check(length > mDecoder.maxBody() || room >= 4 + length - std::min<size_t>(pending, 4 + length),
              "Space made no room for the whole frame being received");
      }
      const size_t n = std::min(room, end - mFed);
      std::memcpy(space, bytes + mFed, n);
      mDecoder.Commit(n);
      mFed += n;
    }
    Drain();
  }

 private:
  void Drain() {
    std::string_view body;
    FrameDecoder::Status status;
    while ((status = mDecoder.Next(&body)) == FrameDecoder::Status::kFrame) {
      Check(!mRefused, "the decoder handed out a body after a refusal");
      Check(mHandedOut < mModel.messages.size(), "the decoder handed out a body the stream does not hold");
      const Model::Message& expected = mModel.messages[mHandedOut];
      Check(expected.complete <= mFed, "the decoder handed out a body before it was whole");
      Check(body.size() == expected.length &&
                std::memcmp(body.data(), mStream + expected.begin, expected.length) == 0,
            "the decoder handed out a wrong body");
      ++mHandedOut;
    }
    if (status == FrameDecoder::Status::kTooLong) {
      Check(mModel.refusedAt != 0 && mModel.refusedAt <= mFed && mHandedOut == mModel.messages.size(),
            "the decoder refused a frame the stream does not hold");
      Check(mDecoder.refusedLength() == mModel.refusedLength, "the decoder refused the wrong length");
      mRefused = true;
      return;
    }
    Check(!mRefused, "the decoder took back a refusal");
    Check(mModel.refusedAt == 0 || mModel.refusedAt > mFed, "the decoder did not refuse a long frame");
    const size_t consumed = mHandedOut > 0 ? mModel.messages[mHandedOut - 1].complete : 0;
    Check(mHandedOut == mModel.messages.size() || mModel.messages[mHandedOut].complete > mFed,
          "the decoder held back a whole frame");
    Check(mDecoder.Pending() == mFed - consumed,
          "the decoder holds back other bytes than the unfinished rest");
  }

  const uint8_t* mStream;
  Model mModel;
  FrameDecoder mDecoder;
  bool mThroughSpace;
  size_t mFed = 0;
  size_t mHandedOut = 0;
  bool mRefused = false;
};

class ReaderCheck {
 public:
  ReaderCheck(const uint8_t* stream, size_t size, unsigned int capacity, bool socketPair, bool makeWait)
      : mStream(stream),
        mModel(ModelOf(stream, size, ReadBuffFD::kMaxMessageLength, true)),
        mSize(capacity),
        // Exactly the caller's size: one byte more written is a heap overflow.
        mBuffer(new char[capacity]),
        mCompletions(makeWait ? 4 : 0) {
    int fds[2] = {-1, -1};
    const int made = socketPair ? socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : pipe(fds);
    Check(made == 0, "cannot make the descriptor pair");
    mReadFd = fds[0];
    mWriteFd = fds[1];
    // Only the writing side is non-blocking, so that a full descriptor hands
    // control back here; the reader gets a blocking descriptor, as the agent.
    fcntl(mWriteFd, F_SETFL, fcntl(mWriteFd, F_GETFL) | O_NONBLOCK);
    mReader = std::make_unique<ReadBuffFD>(mReadFd);
  }

  ~ReaderCheck() {
    mReader.reset();
    delete[] mBuffer;
    if (mReadFd >= 0) close(mReadFd);
    if (mWriteFd >= 0) close(mWriteFd);
  }

  // Writes [mWritten, end) of the stream; false once the reader has refused
  // or the check has ended.
  bool Write(size_t end) {
    if (mClosed) return false;
    while (mWritten < end) {
      const ssize_t n = write(mWriteFd, mStream + mWritten, end - mWritten);
      if (n > 0) {
        mWritten += static_cast<size_t>(n);
        continue;
      }
      Check(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR), "write failed");
      // The descriptor is full: the reader must make room, if need be by
      // waiting for the rest of a frame.
      if (!Drain(true) || mClosed) return false;
    }
    return true;
  }

  // Asks the reader until it has nothing more and the descriptor is empty;
  // false once it has refused a frame. While the written part ends inside a
  // frame, it asks for the whole messages before it; then, if `full` or
  // for the first few such frames when the input asks for it (a thread
  // costs as much as many inputs), once more while another thread writes
  // the rest.
  bool Drain(bool full = false) {
    if (!mClosed && !mModel.AtBoundary(mWritten)) {
      const size_t due = mModel.Due(mWritten);
      while (mHandedOut < due) {
        if (Call() < 0) return false;
      }
      if (!full && mCompleted == mCompletions) return true;
      ++mCompleted;
      return CompleteFrame();
    }
    for (;;) {
      const int got = Call();
      if (got < 0) return false;
      if (got == 0 && Pending(mReadFd) == 0) break;
    }
    // Everything written has reached the reader: every message complete in
    // the written part must be out, and a refused prefix must have been seen.
    Check(mHandedOut == mModel.Due(mWritten),
          "a whole message stayed in the reader while the descriptor was empty");
    Check(mModel.refusedAt == 0 || mModel.refusedAt > mWritten, "an oversized frame was not refused");
    return true;
  }

  // Ends the input where it is written to and checks that every whole
  // message before was handed out.
  void Finish() {
    if (mRefused) return;
    if (!mClosed) {
      close(mWriteFd);
      mWriteFd = -1;
      mClosed = true;
    }
    if (!Drain()) return;
    Check(mHandedOut == mModel.Due(mWritten), "messages were lost at the end of input");
    // Nothing more at end of input, however often asked.
    for (int i = 0; i < 3; ++i) Check(Call() == 0, "a message appeared after the end of input");
  }

 private:
  // One call, checked against the model.
  int Call() {
    char* buffer = mBuffer;
    unsigned int size = mSize;
    errno = 0;
    const int got = mReader->readLengthPrefixed(&buffer, &size);
    // libFuzzer's timer signal can end a wait: the reader answers 0 then.
    mInterrupted = got == 0 && errno == EINTR;
    // Right after a message the reader may answer 0 without reading, once.
    const bool afterMessage = mAfterMessage;
    mAfterMessage = got > 0;
    if (buffer != mBuffer) {
      // The reader released the old buffer; the new one is ours.
      Check(!mReplaced, "the buffer was replaced twice");
      Check(got > 0 && static_cast<unsigned int>(got) >= mSize,
            "the buffer was replaced for no message needing it");
      Check(size == ReadBuffFD::kMaxMessageLength + 1, "the new buffer does not take the longest message");
      mBuffer = buffer;
      mSize = size;
      mReplaced = true;
    } else {
      Check(size == mSize, "the size changed, not the buffer");
    }
    if (got < 0) {
      Check(mHandedOut == mModel.messages.size() && mModel.refusedAt != 0 && mModel.refusedAt <= mWritten,
            "a read failed where the stream holds no oversized frame");
      Check(mReader->refusedLength() == mModel.refusedLength, "the refused length is not the one announced");
      mRefused = true;
      return got;
    }
    if (got > 0) {
      Check(mHandedOut < mModel.messages.size(), "a message was handed out that the stream does not hold");
      const Model::Message& expected = mModel.messages[mHandedOut];
      Check(static_cast<size_t>(got) < mSize, "a message left no room for a terminator");
      Check(static_cast<size_t>(got) == expected.length, "a message has the wrong length");
      Check(expected.complete <= mWritten, "a message was handed out before it was written");
      Check(std::memcmp(mBuffer, mStream + expected.begin, expected.length) == 0,
            "a message has the wrong bytes");
      ++mHandedOut;
      mSkippedBase = 0;
      mCapped = 0;
    } else if (!mClosed && !mInterrupted && !afterMessage) {
      CheckNothingYet();
    }
    return got;
  }

  // The reader has every whole message out and part of a frame in: asked
  // again, it must wait for the rest, which another thread writes meanwhile
  // in two pieces (the reader is usually asleep by the time the thread
  // runs). A frame the stream cuts off gets the rest of the stream and the
  // end of input instead.
  bool CompleteFrame() {
    const size_t from = mWritten;
    const size_t end = mModel.EndOfFrameAt(from);
    const bool cutOff = !mModel.AtBoundary(end);
    mWritten = end;
    if (cutOff) mClosed = true;
    std::atomic<bool> done{false};
    std::thread writer([&] {
      const size_t middle = from + (end - from) / 2;
      for (size_t at = from; at < end;) {
        at += WriteAll(mWriteFd, mStream + at, (at < middle ? middle : end) - at);
        std::this_thread::yield();
      }
      if (cutOff) close(mWriteFd);
      done = true;
    });
    // Several answers only when 64 empty frames end a call first, or a
    // signal the wait.
    int got;
    do {
      got = Call();
    } while (got == 0 && (!done || mInterrupted));
    writer.join();
    if (cutOff) mWriteFd = -1;
    return got >= 0;
  }

  // Writes [data, data + size) whole to the non-blocking descriptor, waiting
  // for room; returns `size`.
  static size_t WriteAll(int fd, const uint8_t* data, size_t size) {
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(fd, data + done, size - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        Check(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR), "write failed");
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, -1);
      }
    }
    return size;
  }

  // A 0 before the end of input: between messages with the descriptor
  // empty, or after 64 empty messages skipped in the call, which the empty
  // frames written since the last message must account for; never while a
  // message has begun and could be waited for.
  void CheckNothingYet() {
    const size_t last = mHandedOut > 0 ? mModel.messages[mHandedOut - 1].complete : 0;
    const size_t empties = mModel.EmptiesIn(last, mWritten);
    if (mModel.AtBoundary(mWritten) && Pending(mReadFd) == 0 && mHandedOut == mModel.Due(mWritten)) {
      // Everything written is read: later skips are of empties written later.
      mSkippedBase = empties;
      mCapped = 0;
      return;
    }
    ++mCapped;
    Check(empties - mSkippedBase >= 64 * mCapped, "the reader answered 0 while a message had begun");
  }

  const uint8_t* mStream;
  Model mModel;
  unsigned int mSize;
  char* mBuffer;  // from new[], as the reader requires
  bool mReplaced = false;
  int mReadFd = -1;
  int mWriteFd = -1;
  std::unique_ptr<ReadBuffFD> mReader;
  size_t mWritten = 0;
  size_t mHandedOut = 0;
  bool mRefused = false;
  bool mClosed = false;
  bool mInterrupted = false;   // the last call's wait was ended by a signal
  bool mAfterMessage = false;  // the last call handed out a message
  int mCompletions;            // frames CompleteFrame may complete unasked
  int mCompleted = 0;          // frames completed by CompleteFrame
  // Since the last message handed out: the empty frames surely skipped
  // already, and the 0 answers that had to come from skipping 64 more.
  size_t mSkippedBase = 0;
  size_t mCapped = 0;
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
  const bool throughSpace = (data[2] & 0x40) != 0;
  size_t codeCount = (data[2] >> 1) & 31;
  if (codeCount > size - 3) codeCount = size - 3;
  const uint8_t* codes = data + 3;
  const uint8_t* stream = codes + codeCount;
  const size_t streamSize = size - 3 - codeCount;

  DecoderCheck decoder(stream, streamSize, capacity, throughSpace);
  ReaderCheck reader(stream, streamSize, capacity, socketPair, (data[2] & 0x80) != 0);
  bool reading = true;
  size_t written = 0;
  for (size_t i = 0; written < streamSize; ++i) {
    const uint8_t code = codeCount > 0 ? codes[i % codeCount] : 0xff;
    const size_t chunk = std::min(ChunkLength(code), streamSize - written);
    written += chunk;
    decoder.Feed(written);
    // The reader may have been given more than `written` (the rest of a
    // frame, or of the stream); it is given nothing twice.
    if (reading) reading = reader.Write(written) && ((code & 1) == 0 || reader.Drain());
  }
  reader.Finish();
  return 0;
}
