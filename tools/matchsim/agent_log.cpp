#include "agent_log.h"

namespace matchsim {
namespace {

// The fastest level: the logs are mostly the same message echoed with
// other numbers, which even it shrinks well, and a match writes dozens of
// megabytes of it.
constexpr const char* kMode = "ab1";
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
