#include "commserver.h"

#include <arpa/inet.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "kelvane/logserver.h"

namespace {

const int kMaxAttempts = 100;
const unsigned int kInitialBufferSize = 8192;
const unsigned int kPrefixSize = 4;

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
}

CommServer::~CommServer() {
  if (mBuffer != nullptr) {
    delete[] mBuffer;
  }
}

bool CommServer::GetInput() {
  Flush();
  kelvane::LogServer& log = *GetLog();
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
  // Frame: 4 bytes of length, the text, and its terminator while assembling.
  if (length + kPrefixSize + 1 > mBufferSize) {
    GetLog()->Error() << "ERROR: (CommServer) output of " << length << " bytes does not fit the "
                      << mBufferSize << "-byte buffer, not sent\n";
    return;
  }
  std::memcpy(mBuffer + kPrefixSize, text, length + 1);
  const uint32_t prefix = htonl(static_cast<uint32_t>(length));
  std::memcpy(mBuffer, &prefix, kPrefixSize);

  if (mHoldOutput) {
    mHeld.append(mBuffer, length + kPrefixSize);
    return;
  }
  Write(mBuffer, length + kPrefixSize);
}

void CommServer::Flush() {
  if (mHeld.empty()) {
    return;
  }
  Write(mHeld.data(), mHeld.size());
  mHeld.clear();  // keeps the capacity for the next turn
}

void CommServer::Write(const char* data, size_t size) {
  // One write in the normal case; a write cut short or interrupted by a
  // signal is continued so that the frames always leave whole.
  const char* next = data;
  size_t left = size;
  while (left > 0) {
    const ssize_t written = write(mWriteFd, next, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      GetLog()->Error() << "ERROR: (CommServer) write failed: "
                        << (written < 0 ? std::strerror(errno) : "nothing written") << "\n";
      return;
    }
    next += written;
    left -= static_cast<size_t>(written);
  }
}

void CommServer::PutOutput(const std::string& text) { PutOutput(text.c_str()); }
