// One agent's log: every byte it writes to its standard output and error,
// compressed as it arrives into a gzip file (read it with zcat or zless).
// strikel's logs, the echo of every message, shrink four times with the
// default percept noise and five times without.
#ifndef MATCHSIM_AGENT_LOG_H_
#define MATCHSIM_AGENT_LOG_H_

#include <zlib.h>

#include <string>
#include <string_view>

namespace matchsim {

class AgentLog {
 public:
  /// Opens `path` for appending (an earlier match's log stays in front, as
  /// a gzip member of its own that zcat reads on); check ok().
  explicit AgentLog(const std::string& path);
  /// Closes the stream: what was written is then a whole gzip file.
  ~AgentLog();
  AgentLog(const AgentLog&) = delete;
  AgentLog& operator=(const AgentLog&) = delete;

  bool ok() const { return mFile != nullptr; }
  /// Compresses `bytes` into the log. A write that fails (a full disk) is
  /// not reported: the match goes on without that part of the log.
  void Write(std::string_view bytes);

 private:
  gzFile mFile;
};

}  // namespace matchsim

#endif  // MATCHSIM_AGENT_LOG_H_
