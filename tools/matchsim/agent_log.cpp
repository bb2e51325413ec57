#include "agent_log.h"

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

AgentLog::AgentLog(const std::string& path) : mFile(gzopen(path.c_str(), kMode)) {
  if (mFile != nullptr) gzbuffer(mFile, kBufferBytes);
}

AgentLog::~AgentLog() {
  if (mFile != nullptr) gzclose(mFile);
}

void AgentLog::Write(std::string_view bytes) {
  if (mFile == nullptr || bytes.empty()) return;
  gzwrite(mFile, bytes.data(), static_cast<unsigned>(bytes.size()));
}

}  // namespace matchsim
