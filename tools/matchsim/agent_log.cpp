#include "agent_log.h"

#include <errno.h>

#include <cstring>

#include "perception.h"

namespace matchsim {
namespace {

// Level 2: the logs are mostly the echo of every message, whose structure
// any level finds and whose noisy numbers none can shrink. Measured on the
// 109 MB an 11-a-side match writes: level 1 makes 28.8 MB in 1.05 s of CPU,
// 2 makes 26.0 MB in 1.00 s, 3 24.3 MB in 1.6 s, 6 (zlib's default)
// 21.3 MB in 3.6 s.
constexpr const char* kMode = "ab2";
constexpr unsigned kBufferBytes = 64 * 1024;

}  // namespace

AgentLog::AgentLog(const std::string& path, std::uint64_t limitBytes)
    : mPath(path), mFile(gzopen(path.c_str(), kMode)), mLimit(limitBytes) {
  if (mFile != nullptr) gzbuffer(mFile, kBufferBytes);
}

AgentLog::~AgentLog() { Close(); }

AgentLog::Event AgentLog::Write(std::string_view bytes) {
  if (mFile == nullptr || !mError.empty() || mWritten >= mLimit || bytes.empty()) return Event::kNone;
  const bool full = bytes.size() >= mLimit - mWritten;
  if (full) bytes = bytes.substr(0, mLimit - mWritten);
  mWritten += bytes.size();
  if (gzwrite(mFile, bytes.data(), static_cast<unsigned>(bytes.size())) == 0) return Fail(errno);
  if (!full) return Event::kNone;
  const std::string note = "\n[matchsim: the log ends here: it has reached its limit of " +
                           FormatNumber(static_cast<double>(mLimit) / 1e6, 6) +
                           " MB (--log-limit), and the rest of the agent's output is dropped]\n";
  if (gzwrite(mFile, note.data(), static_cast<unsigned>(note.size())) == 0) return Fail(errno);
  return Event::kLimitReached;
}

AgentLog::Event AgentLog::Close() {
  if (mFile == nullptr) return Event::kNone;
  const int status = gzclose(mFile);
  const int saved = errno;
  mFile = nullptr;
  if (status == Z_OK || !mError.empty()) return Event::kNone;
  mError = status == Z_ERRNO ? std::strerror(saved) : "the compressor failed";
  return Event::kFailed;
}

AgentLog::Event AgentLog::Fail(int savedErrno) {
  int code = Z_OK;
  const char* message = gzerror(mFile, &code);
  mError = code == Z_ERRNO ? std::strerror(savedErrno) : message;
  return Event::kFailed;
}

}  // namespace matchsim
