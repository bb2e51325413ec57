#include "commserver.h"

#include <sys/select.h>

#include <cerrno>
#include <cstring>

#include "kelvane/logserver.h"
#include "quorvin/frame.h"

namespace {

const int kMaxAttempts = 100;
const unsigned int kInitialBufferSize = 8192;

}  // namespace

CommServer::CommServer() : CommServer(3, 4) {}

CommServer::CommServer(int readFd, int writeFd)
    : kelvane::Leaf("<unnamed>"),
      mReadFd(readFd),
      mWriteFd(writeFd),
      mBuffer(nullptr),
      mBufferSize(0),
      mReader(readFd) {
  mBufferSize = kInitialBufferSize;
  mBuffer = new char[mBufferSize];
  mBuffer[0] = '\0';
  // Room for a turn's frames, so that sending allocates nothing.
  mOutput.reserve(kInitialBufferSize);
}

CommServer::~CommServer() {
  if (mBuffer != nullptr) {
    delete[] mBuffer;
  }
}

bool CommServer::GetInput() {
  Flush();
  kelvane::LogServer& log = *GetLog();
  // The reader finishes a message it has begun before it answers, so the
  // attempts are waits for a message to begin: the pieces of a slow one do
  // not use them up. At the end of input every attempt answers 0 at once.
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const int n = mReader.readLengthPrefixed(&mBuffer, &mBufferSize);
    if (n < 0) {
      log.Debug() << "CommServer::GetInput: readLeangthPrefixed returned -1\n";
      // The stream cannot be trusted past a refused length: say why it ends.
      if (mReader.refusedLength() > 0) {
        log.Error() << "ERROR: (CommServer) a message of " << mReader.refusedLength()
                    << " bytes is longer than the " << quorvin::ReadBuffFD::kMaxMessageLength
                    << " bytes a message may have; the link gives up\n";
      }
      return false;
    }
    if (n > 0) {
      // The terminator needs one byte behind the body. The reader leaves it
      // (it puts a larger buffer in place when a message needs one); this
      // guards against one that does not.
      if (static_cast<unsigned int>(n) == mBufferSize) {
        log.Debug() << "CommServer::GetInput: read exactly buffer size! can't null term\n";
        return false;
      }
      mBuffer[n] = '\0';
      return true;
    }
    if (!SelectInput()) {
      log.Debug() << "CommServer::GetInput select returned false\n";
      return false;
    }
  }
  log.Debug() << "CommServer::GetInput: fell out of for loop\n";
  return false;
}

bool CommServer::SelectInput() {
  if (mReadFd < 0 || mReadFd >= FD_SETSIZE) {
    return false;  // FD_SET on such a descriptor would write outside the set
  }
  fd_set readFds;
  FD_ZERO(&readFds);
  FD_SET(mReadFd, &readFds);
  return select(mReadFd + 1, &readFds, nullptr, nullptr, nullptr) > 0;
}

void CommServer::PutOutput(const char* text) {
  const size_t length = std::strlen(text);
  // The longest text is the one that has always fit a frame assembled in
  // the message buffer: 4 bytes of length, the text and a terminator.
  if (length + quorvin::kFrameHeaderSize + 1 > mBufferSize) {
    GetLog()->Error() << "ERROR: (CommServer) output of " << length << " bytes does not fit the "
                      << mBufferSize << "-byte buffer, not sent\n";
    return;
  }
  quorvin::AppendFrame(std::string_view(text, length), &mOutput);
  if (!mHoldOutput) {
    Flush();
  }
}

void CommServer::Flush() {
  if (mOutput.empty()) {
    return;
  }
  Write(mOutput.data(), mOutput.size());
  mOutput.clear();  // keeps the capacity for the next turn
}

void CommServer::Write(const char* data, size_t size) {
  // One write in the normal case; a write cut short or interrupted by a
  // signal is continued so that the frames always leave whole.
  if (!quorvin::WriteAll(mWriteFd, data, size)) {
    GetLog()->Error() << "ERROR: (CommServer) write failed: " << std::strerror(errno) << "\n";
  }
}

void CommServer::PutOutput(const std::string& text) { PutOutput(text.c_str()); }
