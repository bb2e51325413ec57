// The log server: an output stream with priorities. Text written after
// Priority(p) goes to every attached stream whose mask contains p.
//
// Every line, debug or error, is written the same way: one statement on the
// stream that Debug() or Error() returns, ended with "\n" (or std::endl where
// the listening streams must be flushed at once):
//
//   GetLog()->Debug() << "driving [" << x << " " << y << " " << z << "]\n";
//   GetLog()->Error() << "ERROR: (Soccer) kick is not finite, not sent\n";
//
// No guard goes around a line. When no attached stream listens to the
// selected priority the stream is put in a failed state, and every insertion
// into a LogServer first tests that state: an unheard line runs no inserter
// and formats nothing, it costs the priority switch and one test per value.
// The values themselves are still computed, so a line holds no costly
// expressions. Debug() or Error() is called for every line, heard or not:
// selecting the priority is what hands the text before it on.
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

  /// Inserts `value` as std::ostream does, when someone listens; into an
  /// unheard stream nothing is inserted and no inserter runs.
  template <class T>
  LogServer& operator<<(const T& value) {
    if (good()) static_cast<std::ostream&>(*this) << value;
    return *this;
  }
  /// Manipulators (std::endl, std::flush, std::hex), likewise.
  LogServer& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    if (good()) manipulator(*this);
    return *this;
  }
  LogServer& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    if (good()) manipulator(*this);
    return *this;
  }

 private:
  class Buffer;
  std::unique_ptr<Buffer> mBuffer;
};

}  // namespace kelvane

#endif  // KELVANE_LOGSERVER_H_
