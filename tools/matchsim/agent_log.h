// One agent's log: every byte it writes to its standard output and error,
// compressed as it arrives into a gzip file (read it with zcat or zless).
// strikel's logs, the echo of every message, shrink four times with the
// default percept noise and five times without.
#ifndef MATCHSIM_AGENT_LOG_H_
#define MATCHSIM_AGENT_LOG_H_

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace matchsim {

class AgentLog {
 public:
  /// What a call changed, for the caller to tell: nothing, the limit has
  /// just been reached, or writing has just failed (error() says why).
  enum class Event { kNone, kLimitReached, kFailed };

  /// Opens `path` for appending (an earlier match's log stays in front, as
  /// a gzip member of its own that zcat reads on); check ok(). Keeps the
  /// first `limitBytes` of what the agent writes.
  AgentLog(const std::string& path, std::uint64_t limitBytes);
  /// Closes the stream (see Close).
  ~AgentLog();
  AgentLog(const AgentLog&) = delete;
  AgentLog& operator=(const AgentLog&) = delete;

  bool ok() const { return mFile != nullptr; }
  const std::string& path() const { return mPath; }
  /// Why writing failed; empty while it has not.
  const std::string& error() const { return mError; }

  /// Compresses `bytes` into the log. Past the limit, the log ends with a
  /// line saying so and the rest is dropped; after a write that failed (a
  /// full disk), everything is dropped.
  Event Write(std::string_view bytes);
  /// Writes the end of the stream and closes the file: what was written is
  /// then a whole gzip file, unless writing failed. kFailed if the end could
  /// not be written and no write had failed before.
  Event Close();

 private:
  Event Fail(int savedErrno);

  std::string mPath;
  gzFile mFile;
  std::uint64_t mLimit;
  std::uint64_t mWritten = 0;
  std::string mError;
};

}  // namespace matchsim

#endif  // MATCHSIM_AGENT_LOG_H_
