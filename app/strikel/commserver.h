// The agent's link to the simulator: length-prefixed messages in on one
// descriptor, length-prefixed frames out on another.
//
// Outgoing frame:
//   bytes 0..3    body length N, unsigned 32-bit big-endian
//   bytes 4..N+3  the body, without terminator
#ifndef STRIKEL_COMMSERVER_H_
#define STRIKEL_COMMSERVER_H_

#include <string>

#include "kelvane/leaf.h"
#include "quorvin/readbufffd.h"

class CommServer : public kelvane::Leaf {
 public:
  /// Reads from descriptor 3 and writes to descriptor 4, which the simulator
  /// opened before starting the agent.
  CommServer();
  /// The same on other descriptors (tests). The descriptors stay the caller's.
  CommServer(int readFd, int writeFd);
  ~CommServer() override;

  /// Blocks until one whole message has been read into the buffer (true) or
  /// the link has failed (false, with a debug line saying why). The buffer
  /// starts at 8 KiB; the reader replaces it once with one that takes the
  /// longest message (quorvin::ReadBuffFD::kMaxMessageLength bytes) when a
  /// message needs it. A message announcing more ends the link with an error
  /// line that gives its length.
  bool GetInput();
  /// The last message, NUL-terminated. Valid until the next GetInput or
  /// PutOutput.
  const char* GetMsg() const { return mBuffer; }
  /// Sends `text` as one frame: appends it to the output buffer and, unless
  /// output is held, writes the buffer at once (one write per frame). A text
  /// longer than mBufferSize - 5 bytes is not sent (error line); a failed
  /// write is reported on the error log.
  void PutOutput(const char* text);
  /// The same for the characters of `text` up to its first NUL.
  void PutOutput(const std::string& text);
  /// Waits without limit until the read descriptor is readable; false when
  /// the wait fails or is interrupted.
  bool SelectInput();

  /// With `hold`, PutOutput only appends each frame to the output buffer,
  /// and Flush sends all of them, unchanged and in order, with one write:
  /// the replies to one message leave together, so the simulator is woken
  /// once per turn rather than once per frame. Frames still held when the
  /// hold ends leave with the next frame sent or the next Flush.
  void HoldOutput(bool hold) { mHoldOutput = hold; }
  /// Sends the frames in the output buffer; nothing when there are none.
  /// GetInput flushes before it reads, so nothing is kept while the agent
  /// waits.
  void Flush();

 private:
  /// Writes [data, data + size) whole; a failed write is reported.
  void Write(const char* data, size_t size);

  int mReadFd;
  int mWriteFd;
  char* mBuffer;  // the last message received
  unsigned int mBufferSize;
  quorvin::ReadBuffFD mReader;
  bool mHoldOutput = false;
  std::string mOutput;  // frames not yet written
};

#endif  // STRIKEL_COMMSERVER_H_
