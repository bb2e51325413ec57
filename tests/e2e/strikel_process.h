// Runs the built agent as the simulator would (descriptors 3 and 4 on
// pipes), with standard output and error captured in files and HOME pointing
// at a private directory, so that no user's init script interferes.
#ifndef STRIKEL_TESTS_E2E_STRIKEL_PROCESS_H_
#define STRIKEL_TESTS_E2E_STRIKEL_PROCESS_H_

#include <string>
#include <utility>
#include <vector>

#include "launch/agent_process.h"

namespace strikel_test {

/// A private directory removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return mPath; }
  /// Writes `text` to the file `name` inside, creating directories on the way.
  void Write(const std::string& name, const std::string& text) const;

 private:
  std::string mPath;
};

class StrikelProcess {
 public:
  struct Options {
    std::vector<std::string> args;                         // after the program name
    std::string cwd;                                       // empty: the build directory
    std::string userScript;                                // non-empty: written to $HOME/.vornhal/strikel.rb
    bool withLink = true;                                  // open descriptors 3 and 4
    bool stdoutToNull = false;                             // standard output on /dev/null, not a file
    std::vector<std::pair<std::string, std::string>> env;  // set in the agent's environment
  };

  /// Starts the agent; a start that fails is a test failure.
  explicit StrikelProcess(const Options& options);

  /// Sends one length-prefixed message.
  void Send(const std::string& body);
  /// Sends `bytes` as they are: part of a frame, or several.
  void SendBytes(const std::string& bytes);
  /// Reads frames until one equals "D" or "I" (included), or until the agent
  /// has been silent for `timeoutMs` ("<no reply>" then ends the list).
  std::vector<std::string> Reply(int timeoutMs = 5000);
  /// Every frame the agent sent that was not read yet, waiting up to
  /// `timeoutMs` for each next one.
  std::vector<std::string> Remaining(int timeoutMs = 200);
  /// Closes the agent's input and waits for it to end, keeping the frames it
  /// sends meanwhile for Remaining; kills it after `timeoutMs`. The exit
  /// status, or -1 if it died by a signal.
  int Finish(int timeoutMs = 10000);
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  TempDir mHome;
  launch::AgentProcess mProcess;
  std::vector<std::string> mUnread;  // frames received by Finish
};

/// The agent's binary, as built.
std::string AgentBinary();
/// The build directory (where the binary lies).
std::string BuildDirectory();

}  // namespace strikel_test

#endif  // STRIKEL_TESTS_E2E_STRIKEL_PROCESS_H_
