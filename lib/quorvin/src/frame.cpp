/*
 * Frames are built by putting a four-byte length in front of a body, and taken apart by a decoder
 * that keeps its unread bytes in one flat buffer, between mStart and mEnd. A reader goes round in
 * a fixed order: Space, read, Commit, then Next until it stops giving frames. Space may move or
 * replace the storage, so a body from Next has to be used before the next round. Once Next has
 * refused a length, mRefused makes the decoder drop further input. The descriptor functions add
 * only system calls and their rules for retrying.
 */
#include "quorvin/frame.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quorvin {
namespace {

// Holds a burst of typical messages, so that they usually come in with one
// read and the storage never has to grow.
constexpr size_t kInitialCapacity = 16384;

}  // namespace

void EncodeFrameHeader(uint32_t length, char* header) {
  header[0] = static_cast<char>((length >> 24) & 0xff);
  header[1] = static_cast<char>((length >> 16) & 0xff);
  header[2] = static_cast<char>((length >> 8) & 0xff);
  header[3] = static_cast<char>(length & 0xff);
}

uint32_t DecodeFrameHeader(const char* header) {
  // The bytes are widened as unsigned: where char is signed, 0x80 would become negative and its
  // sign bits would overwrite the higher bytes. The bytes 00 00 01 02 give 256 + 2 = 258.
  const auto* b = reinterpret_cast<const unsigned char*>(header);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

void AppendFrame(std::string_view body, std::string* out) {
  assert(body.size() <= UINT32_MAX);
  char header[kFrameHeaderSize];
  EncodeFrameHeader(static_cast<uint32_t>(body.size()), header);
  out->append(header, kFrameHeaderSize);
  out->append(body.data(), body.size());
}

std::string EncodeFrame(std::string_view body) {
  std::string frame;
  frame.reserve(kFrameHeaderSize + body.size());
  AppendFrame(body, &frame);
  return frame;
}

FrameDecoder::FrameDecoder(uint32_t maxBody) : mMaxBody(maxBody) {}

FrameDecoder::~FrameDecoder() = default;
FrameDecoder::FrameDecoder(FrameDecoder&&) noexcept = default;
FrameDecoder& FrameDecoder::operator=(FrameDecoder&&) noexcept = default;

void FrameDecoder::Reserve(size_t size) {
  if (mStart > 0) {
    std::memmove(mData.get(), mData.get() + mStart, mEnd - mStart);
    mEnd -= mStart;
    mStart = 0;
  }
  if (size <= mCapacity) return;
  // The first growth goes straight to the longest frame allowed; only bytes
  // beyond that (several frames appended at once) double the storage.
  const size_t longestFrame = kFrameHeaderSize + size_t{mMaxBody};
  // With mMaxBody 64 the first storage is min(16384, 68) = 68 bytes; with 1 MiB it is 16384 and
  // the next step is 1048580.
  size_t capacity = mCapacity == 0 ? std::min(kInitialCapacity, longestFrame) : longestFrame;
  if (capacity <= mCapacity) capacity = 2 * mCapacity;
  capacity = std::max(capacity, size);
  // Not value-initialised: pages that no frame reaches are never touched.
  std::unique_ptr<char[]> data(new char[capacity]);
  // The pending bytes already start at offset 0 here, so mEnd is also their count.
  if (mEnd > 0) std::memcpy(data.get(), mData.get(), mEnd);
  mData = std::move(data);
  mCapacity = capacity;
}

void FrameDecoder::Append(const char* data, size_t size) {
  if (mRefused || size == 0) return;
  if (mCapacity - mEnd < size) Reserve(mEnd - mStart + size);
  std::memcpy(mData.get() + mEnd, data, size);
  mEnd += size;
}

char* FrameDecoder::Space(size_t* room) {
  if (mRefused) mStart = mEnd = 0;  // what comes now is dropped on Commit
  // The extra byte keeps the room at 1 or more even when pending bytes fill the storage; a read of
  // zero bytes would look like end of input.
  size_t needed = mEnd - mStart + 1;
  if (mEnd - mStart >= kFrameHeaderSize) {
    const uint32_t length = DecodeFrameHeader(mData.get() + mStart);
    // A header announcing 100000 raises the need from 5 to 100004 bytes. A length above the limit
    // is passed over, so a peer cannot make the storage grow by announcing it; Next refuses it
    // later.
    if (length <= mMaxBody) needed = std::max(needed, kFrameHeaderSize + size_t{length});
  }
  Reserve(needed);
  *room = mCapacity - mEnd;
  return mData.get() + mEnd;
}

void FrameDecoder::Commit(size_t size) {
  assert(size <= mCapacity - mEnd);
  if (!mRefused) mEnd += size;
}

FrameDecoder::Status FrameDecoder::Next(std::string_view* body) {
  if (mRefused) return Status::kTooLong;
  if (mEnd - mStart < kFrameHeaderSize) return Status::kNeedMore;
  const uint32_t length = DecodeFrameHeader(mData.get() + mStart);
  if (length > mMaxBody) {
    mRefused = true;
    mRefusedLength = length;
    return Status::kTooLong;
  }
  // The header check above guarantees four bytes, so this subtraction cannot wrap below zero.
  if (mEnd - mStart - kFrameHeaderSize < length) return Status::kNeedMore;
  *body = std::string_view(mData.get() + mStart + kFrameHeaderSize, length);
  mStart += kFrameHeaderSize + length;
  // The body stays in place until bytes are added; starting over at the
  // front then saves moving anything.
  if (mStart == mEnd) mStart = mEnd = 0;
  return Status::kFrame;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // a write that takes nothing would loop for ever
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t ReadOnce(int fd, FrameDecoder* decoder) {
  size_t room = 0;
  char* space = decoder->Space(&room);
  const ssize_t n = ::read(fd, space, room);
  // After end of input or an error nothing is committed, so the pending bytes stay as they were.
  if (n > 0) decoder->Commit(static_cast<size_t>(n));
  return n;
}

ssize_t ReadOnceNow(int fd, FrameDecoder* decoder) {
  size_t room = 0;
  char* space = decoder->Space(&room);
  iovec into{space, room};
  // Offset -1 makes preadv2 read at the current position, as read does; pipes and sockets have no
  // other.
  const ssize_t n = ::preadv2(fd, &into, 1, -1, RWF_NOWAIT);
  if (n > 0) decoder->Commit(static_cast<size_t>(n));
  return n;
}

bool ReadFrame(int fd, FrameDecoder* decoder, std::string_view* body) {
  for (;;) {
    // Buffered frames are tried before reading: one read may have brought in several, and reading
    // first could block although a body is ready.
    switch (decoder->Next(body)) {
      case FrameDecoder::Status::kFrame:
        return true;
      case FrameDecoder::Status::kTooLong:
        return false;
      case FrameDecoder::Status::kNeedMore:
        break;
    }
    const ssize_t n = ReadOnce(fd, decoder);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
  }
}

void ReadAvailable(int fd, FrameDecoder* decoder) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    // A hang-up also counts as ready, so end of input is found by the read below, which then
    // returns 0.
    if (ready <= 0) return;
    const ssize_t n = ReadOnce(fd, decoder);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
  }
}

bool ReadAvailableFrames(int fd, uint32_t maxBody, std::vector<std::string>* bodies) {
  FrameDecoder decoder(maxBody);
  ReadAvailable(fd, &decoder);
  std::string_view body;
  FrameDecoder::Status status;
  while ((status = decoder.Next(&body)) == FrameDecoder::Status::kFrame) bodies->emplace_back(body);
  // Bytes left over mean that a header or body was cut off; no input at all counts as ending
  // whole.
  return status == FrameDecoder::Status::kNeedMore && decoder.Pending() == 0;
}

}  // namespace quorvin
