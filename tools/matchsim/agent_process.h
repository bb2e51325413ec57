// One agent program running as a child process of the simulator.
//
// The child reads the simulator's frames on its descriptor 3 and writes its
// own on descriptor 4 (both pipes); its standard input is /dev/null, its
// standard output and error go to one log file, and it inherits no other
// descriptor. It leads a process group of its own, so a Ctrl-C typed at the
// terminal reaches only the simulator, which then ends the agents itself, and
// it is killed by the kernel should the simulator die first.
#ifndef MATCHSIM_AGENT_PROCESS_H_
#define MATCHSIM_AGENT_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "wire.h"

namespace matchsim {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline DeadlineIn(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

class AgentProcess {
 public:
  enum class Result {
    kOk,
    kTimeout,      // the deadline passed
    kClosed,       // the agent closed its end or died
    kBroken,       // it sent a frame no agent would send (absurd length)
    kInterrupted,  // a signal arrived; the caller decides whether to go on
  };

  AgentProcess() = default;
  /// Kills and reaps the process if it still runs.
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  /// Starts `program` with `args` (argv[1] on). Its output is appended to
  /// `logPath`, or discarded when that is empty. False, with a reason in
  /// *error, when the program is not executable or the process could not
  /// be set up.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& logPath,
             std::string* error);

  /// Sends `body` as one frame, waiting for room in the pipe until `deadline`.
  Result Send(std::string_view body, Deadline deadline);
  /// Receives the next frame's body, waiting until `deadline`.
  Result Receive(std::string* body, Deadline deadline);

  /// Closes the agent's input: it reads end of input and should exit.
  void CloseInput();
  /// Waits for the process to exit until `deadline`, then kills it; either
  /// way it is reaped and every descriptor to it closed.
  void Reap(Deadline deadline);
  /// Kills the process (and anything it started in its group) and reaps it.
  void Kill();

  bool running() const { return mPid > 0; }
  pid_t pid() const { return mPid; }
  /// The wait status of the ended process (as waitpid reports it), -1 while
  /// it runs or if it never started.
  int waitStatus() const { return mWaitStatus; }

 private:
  void CloseDescriptors();

  pid_t mPid = -1;
  int mWriteFd = -1;  // our end of the agent's descriptor 3
  int mReadFd = -1;   // our end of the agent's descriptor 4
  int mWaitStatus = -1;
  wire::FrameReader mReader;
};

}  // namespace matchsim

#endif  // MATCHSIM_AGENT_PROCESS_H_
