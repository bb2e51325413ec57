// Length-prefixed frames: the one wire format between the simulator and an
// agent, in both directions.
//
//   byte  0      1      2      3      4 ...................... 4+N-1
//        +------+------+------+------+---------------------------+
//        |  N, unsigned 32-bit,      |  body: N bytes            |
//        |  big-endian (high first)  |                           |
//        +------+------+------+------+---------------------------+
//
// No terminator and no padding: the reply "D" is the five bytes 00 00 00 01
// 44, an empty body is four zero bytes. The format allows bodies up to
// 2^32 - 1 bytes; every reader chooses the longest body it accepts and
// refuses a longer one from the header alone, before the body arrives.
//
// Start here: FrameDecoder cuts a byte stream into bodies and does no I/O;
// the functions at the end move frames over descriptors with it.
#ifndef QUORVIN_FRAME_H_
#define QUORVIN_FRAME_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin {

constexpr size_t kFrameHeaderSize = 4;

/// Writes the header of a frame with a body of `length` bytes into
/// header[0..3].
void EncodeFrameHeader(uint32_t length, char* header);
/// The body length that header[0..3] announces.
uint32_t DecodeFrameHeader(const char* header);
/// Appends the frame that carries `body` to *out. A body must be shorter than
/// 4 GiB.
void AppendFrame(std::string_view body, std::string* out);
/// The frame that carries `body`.
std::string EncodeFrame(std::string_view body);

/// Cuts a byte stream into frame bodies. Bytes go in as they arrive, in any
/// pieces; whole bodies come out in order, empty ones included. Single
/// threaded; does no I/O.
class FrameDecoder {
 public:
  enum class Status {
    kFrame,     // a whole body is handed out
    kNeedMore,  // no whole frame is buffered yet
    kTooLong,   // the next frame announces more than maxBody() bytes; the
                // stream cannot be trusted any more, so this stays the
                // answer and later bytes are dropped
  };

  /// Accepts bodies of up to `maxBody` bytes. Allocates nothing until the
  /// first bytes arrive. The storage starts at 16 KiB (less when no frame can
  /// need that much) and, when a frame needs more, grows once straight to the
  /// longest frame allowed, so that longer messages do not make it grow again
  /// and again (untouched pages cost no resident memory); choose `maxBody`
  /// with that in mind.
  explicit FrameDecoder(uint32_t maxBody);
  ~FrameDecoder();
  FrameDecoder(FrameDecoder&&) noexcept;
  FrameDecoder& operator=(FrameDecoder&&) noexcept;
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  /// Adds a copy of [data, data + size).
  void Append(const char* data, size_t size);
  /// Lets a reader read straight into the storage: returns where the next
  /// bytes go and sets *room to how many fit there (at least 1); the reader
  /// then reports how many it put there with Commit. Makes room for the whole
  /// of the frame being received, so one read can bring in all of its body.
  /// Like Append, it may move buffered bytes.
  char* Space(size_t* room);
  /// Adds the first `size` bytes (at most the room) at the last Space.
  void Commit(size_t size);

  /// Hands out the next whole body in *body, which stays valid until bytes
  /// are next added (Append, Space); whole bodies already buffered keep
  /// coming out, one per call.
  Status Next(std::string_view* body);

  uint32_t maxBody() const { return mMaxBody; }
  /// The length the refused frame announced; 0 while nothing was refused.
  uint32_t refusedLength() const { return mRefusedLength; }
  /// Bytes added but not yet handed out: a partial frame, or whole frames not
  /// asked for yet.
  size_t Pending() const { return mEnd - mStart; }

 private:
  /// Moves the pending bytes to the front and makes the storage hold at least
  /// `size` bytes.
  void Reserve(size_t size);

  uint32_t mMaxBody;
  uint32_t mRefusedLength = 0;
  bool mRefused = false;
  std::unique_ptr<char[]> mData;
  size_t mCapacity = 0;
  size_t mStart = 0;  // first byte not handed out
  size_t mEnd = 0;    // one past the last byte added
};

// Frames over descriptors.

/// Writes [data, data + size) whole to `fd`: continues after short writes
/// and after interruptions by a signal, and blocks as the descriptor does.
/// False when a write fails (errno tells why) or writes nothing (errno is
/// then EIO); some of the bytes may have gone out by then.
bool WriteAll(int fd, const char* data, size_t size);
inline bool WriteAll(int fd, std::string_view bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

/// One read from `fd` straight into the decoder's storage (see Space); the
/// result of that read: the number of bytes added, 0 at end of input, < 0 on
/// an error (errno tells why, EINTR and EAGAIN included).
ssize_t ReadOnce(int fd, FrameDecoder* decoder);

/// As ReadOnce, but never waits, whatever the descriptor's flags: one
/// preadv2 with RWF_NOWAIT, so a pipe or socket with nothing in it answers
/// < 0 with errno EAGAIN at once, with no poll before it and no flag changed.
/// Only for pipes and sockets: on a regular file EAGAIN would mean "not in
/// the page cache yet". A kernel that cannot read a descriptor this way
/// answers < 0 with errno EOPNOTSUPP.
ssize_t ReadOnceNow(int fd, FrameDecoder* decoder);

/// Reads from `fd`, blocking as the descriptor does, until the decoder holds
/// a whole frame, and hands out its body in *body (valid as for Next).
/// Interruptions by a signal are continued. False at end of input (a frame
/// cut off by it included), on a read error (errno tells why) and when the
/// frame is longer than the decoder accepts (its refusedLength tells).
bool ReadFrame(int fd, FrameDecoder* decoder, std::string_view* body);

/// Reads everything `fd` holds now into the decoder without blocking: before
/// each read it asks the descriptor with poll whether there is anything, so
/// that its flags stay as the owner set them. Returns when nothing is left,
/// at end of input or on an error.
void ReadAvailable(int fd, FrameDecoder* decoder);

/// Reads everything `fd` holds now, as ReadAvailable does, and appends the
/// bodies of the whole frames among it to *bodies. False when what was read
/// does not end with a whole frame: a frame cut off, or one announcing more
/// than `maxBody` bytes (for tests and tools that check a peer's output).
bool ReadAvailableFrames(int fd, uint32_t maxBody, std::vector<std::string>* bodies);

}  // namespace quorvin

#endif  // QUORVIN_FRAME_H_
