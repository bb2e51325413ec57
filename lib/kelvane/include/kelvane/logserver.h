// The log server: an output stream with priorities. Text written after
// Priority(p) goes to every attached stream whose mask contains p.
//
//   log->Debug() << "driving [" << x << "]\n";
//
// When no attached stream listens to the selected priority the stream is put
// in a failed state, so the insertions that follow return at once without
// formatting anything: a debug line nobody reads costs a few branches.
#ifndef KELVANE_LOGSERVER_H_
#define KELVANE_LOGSERVER_H_

#include <memory>
#include <ostream>
#include <vector>

namespace kelvane {

class LogServer : public std::ostream {
 public:
  enum EPriorityLevel : unsigned {
    eNone = 0,
    eDebug = 1,
    eNormal = 2,
    eWarning = 4,
    eError = 8,
    eAll = 0xffffffffu,
  };

  LogServer();
  /// Flushes pending text to the attached streams.
  ~LogServer() override;

  /// Attaches `stream` (not owned; it must outlive the attachment) for the
  /// priorities in `mask`. Attaching a stream twice replaces its mask.
  void AddStream(std::ostream* stream, unsigned mask);
  /// Attaches a stream that the log server owns from then on (a log file).
  void AddStream(std::unique_ptr<std::ostream> stream, unsigned mask);
  /// Detaches (and for an owned stream, closes) `stream`; false if unknown.
  bool RemoveStream(const std::ostream* stream);
  void RemoveAllStreams();
  /// The mask of `stream`, eNone if it is not attached.
  unsigned GetPriorityMask(const std::ostream* stream) const;
  /// True if some attached stream receives text at `priority`.
  bool IsListening(unsigned priority) const;

  /// Hands text written so far to its streams, then selects `priority` for
  /// what follows. Returns this stream.
  LogServer& Priority(unsigned priority);
  LogServer& Debug() { return Priority(eDebug); }
  LogServer& Normal() { return Priority(eNormal); }
  LogServer& Warning() { return Priority(eWarning); }
  LogServer& Error() { return Priority(eError); }

 private:
  class Buffer;
  std::unique_ptr<Buffer> mBuffer;
};

}  // namespace kelvane

#endif  // KELVANE_LOGSERVER_H_
