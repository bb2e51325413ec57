// One agent program running as a child process, linked to its parent by
// frames (quorvin/frame.h) on two pipes.
//
// The child reads its parent's frames on its descriptor 3 and writes its own
// on descriptor 4; its standard input is /dev/null, its standard output and
// error go where the parent chooses, and it inherits no other descriptor. It
// leads a process group of its own, so that a Ctrl-C typed at the terminal
// reaches only the parent, which then ends the child itself, and the kernel
// kills it should the parent die first. Whatever it leaves in its group is
// killed once it has ended; what it moves out of the group (setsid, a
// daemon) is for BecomeSubreaper and EndRemainingChildren below.
//
// The simulator starts every player through this, the end-to-end tests start
// the built agent, and the benchmark's driver and recorder start the agents
// they measure and record.
#ifndef LAUNCH_AGENT_PROCESS_H_
#define LAUNCH_AGENT_PROCESS_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvin/frame.h"

namespace launch {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

/// The moment `seconds` from now.
Deadline DeadlineIn(double seconds);
/// A deadline that never comes, for a parent that waits as long as it takes.
constexpr Deadline kNoDeadline = Deadline::max();

/// Makes this process the reaper of the orphans among its descendants
/// (PR_SET_CHILD_SUBREAPER): a process that a child started and left
/// behind, even in a session of its own, becomes this process's child
/// instead of init's when its parent ends. False if the system refuses.
bool BecomeSubreaper();
/// Kills every child this process has, and what they start meanwhile, and
/// reaps them, giving up at `deadline`. For a subreaper whose own children
/// have all been reaped: what is left then is what it adopted. (Children it
/// started and still waits for would be killed and reaped too.)
void EndRemainingChildren(Deadline deadline);

/// Finds the file that AgentProcess::Start runs for `program`: `program`
/// itself when it holds a '/', else the first file of that name in the
/// directories of PATH that can be run, as execvp finds it. Either way the
/// file must be a regular executable file. False, with the reason in *reason
/// ("Is a directory", "not found in PATH"), when there is none.
bool FindProgram(const std::string& program, std::string* path, std::string* reason);

/// Agents send commands of a few dozen bytes; a frame from the child that
/// announces more than this is taken as a broken link.
constexpr uint32_t kMaxReceiveBody = 64 * 1024;

/// Where one of the child's output streams goes. The parent opens what it
/// names before the child starts, so that a path that cannot be opened is
/// reported by Start; a new kind is one more case here and in the one place
/// that opens it.
class Output {
 public:
  enum class Kind {
    kInherit,         // the parent's own stream of the same number
    kDiscard,         // /dev/null
    kFile,            // a file, created when missing
    kStandardOutput,  // (standard error only) wherever standard output goes
    kPipe,            // (standard output only) a pipe the parent reads:
                      // Options::outputSink gets what arrives
  };

  static Output Inherit() { return Output(Kind::kInherit); }
  static Output Discard() { return Output(Kind::kDiscard); }
  static Output Pipe() { return Output(Kind::kPipe); }
  /// The file at `path`, emptied first unless `append`.
  static Output File(std::string path, bool append = false) {
    Output output(Kind::kFile);
    output.mPath = std::move(path);
    output.mAppend = append;
    return output;
  }
  static Output StandardOutput() { return Output(Kind::kStandardOutput); }

  Kind kind() const { return mKind; }
  const std::string& path() const { return mPath; }
  bool append() const { return mAppend; }

 private:
  explicit Output(Kind kind) : mKind(kind) {}

  Kind mKind;
  std::string mPath;
  bool mAppend = false;
};

/// Receives what a child writes to an Output::Pipe(), in the order written,
/// while the parent waits in Send, Receive or Reap, or calls DrainOutput.
using OutputSink = std::function<void(std::string_view bytes)>;

/// What to start and how.
struct Options {
  /// A path to a regular executable file, or a name without '/' looked up in
  /// the parent's PATH as execvp does (not a script without "#!", though).
  std::string program;
  /// argv[1] on; argv[0] is `program` as given.
  std::vector<std::string> args;
  /// Set in the child's environment, on top of (or in place of) the parent's;
  /// of two entries with one name the later wins.
  std::vector<std::pair<std::string, std::string>> environment;
  /// The child's working directory; empty: the parent's.
  std::string workingDirectory;
  Output standardOutput = Output::Discard();
  Output standardError = Output::StandardOutput();
  /// Required with standardOutput = Output::Pipe(); it is called only from
  /// within calls on the AgentProcess (its destructor included), so what it
  /// writes to must outlive the AgentProcess.
  OutputSink outputSink;
  /// Descriptors 3 and 4 on pipes to the parent; without, the child has
  /// neither open (Send and Receive then answer kClosed).
  bool link = true;
  /// The longest frame body Receive accepts.
  uint32_t maxReceiveBody = kMaxReceiveBody;
};

class AgentProcess {
 public:
  enum class Result {
    kOk,
    kTimeout,      // the deadline passed
    kClosed,       // the child closed its end or died
    kBroken,       // it sent a frame longer than maxReceiveBody
    kInterrupted,  // a signal arrived; the caller decides whether to go on
  };

  AgentProcess();
  /// Kills the child's whole process group and reaps the child if it still
  /// runs.
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  /// Starts the child and returns once it runs `program` (or has failed to).
  /// False, with a reason in *error ("cannot run PROGRAM: Is a directory"),
  /// when the program cannot be found, is not a regular executable file or
  /// cannot be run, when an output file or the working directory cannot be
  /// opened, or when the process cannot be set up; nothing is left running
  /// then. A new start is refused while the last child runs. The parent
  /// ignores SIGPIPE from then on, unless it handles it itself: a write to a
  /// child that died fails instead of ending the parent.
  bool Start(const Options& options, std::string* error);

  /// Sends `body` as one frame, waiting for room in the pipe until
  /// `deadline` (one that has passed: not at all). After kTimeout or
  /// kInterrupted the rest of the frame waits here: Flush sends it on, and
  /// a later Send's frame goes out after it.
  Result Send(std::string_view body, Deadline deadline);
  /// Sends `bytes` as they are, as Send sends a frame: for a peer that cuts
  /// frames into pieces or leaves one unfinished.
  Result SendBytes(std::string_view bytes, Deadline deadline);
  /// Adds `body` as one frame to what waits to be sent, without sending
  /// anything yet: Flush (or a LinkRing) sends it.
  void Enqueue(std::string_view body);
  /// Goes on sending what an earlier Send left, until `deadline`; kOk at
  /// once when nothing waits.
  Result Flush(Deadline deadline);
  /// Whether part of a frame still waits to be sent.
  bool sending() const { return mSent < mOutgoing.size(); }
  /// Receives the next frame's body, waiting until `deadline`.
  Result Receive(std::string* body, Deadline deadline);
  /// Whether bytes from the child, a frame or part of one, have been read
  /// and wait for the next Receive.
  bool HasBufferedInput() const { return mDecoder.Pending() > 0; }
  /// The descriptor the child's frames arrive on (-1 once closed), for a
  /// parent that polls many children at once to see who has sent
  /// something; read it only through Receive.
  int inputFd() const { return mReadFd; }
  /// With Output::Pipe(): hands whatever the child has written so far to
  /// the sink, without waiting. Send, Receive and Reap do this by
  /// themselves while they wait, so that a child never blocks on a full
  /// output pipe while the parent waits for it; a parent that waits for
  /// another child meanwhile calls this now and then (the pipe holds up to
  /// 1 MiB where the system allows it, else 64 KiB).
  void DrainOutput();

  /// Closes the child's input: it reads end of input and should exit.
  void CloseInput();
  /// Waits for the child to exit until `deadline`, then kills its group;
  /// either way it is reaped, its output drained to the end and every
  /// descriptor to it closed.
  void Reap(Deadline deadline);
  /// Kills the child and whatever it started in its group, reaps it and
  /// drains its output.
  void Kill();
  /// Whether the child ended by Kill (Reap's included), rather than by
  /// itself or by somebody else's signal.
  bool killed() const { return mKilled; }

  bool running() const { return mPid > 0; }
  /// The child's process id while it runs; -1 before and after.
  pid_t pid() const { return mPid; }
  /// The wait status of the ended child (as waitpid reports it); -1 while it
  /// runs or if it never started.
  int waitStatus() const { return mWaitStatus; }
  /// What the ended child used (CPU time in ru_utime and ru_stime), as wait4
  /// reports it; all zero while it runs or if it never started.
  const rusage& usage() const { return mUsage; }
  uint32_t maxReceiveBody() const { return mDecoder.maxBody(); }

 private:
  friend class LinkRing;  // reads and writes the link's buffers as Flush and Receive do

  /// Waits for the child, blocking or not; true once it is reaped.
  bool Wait(bool block);
  /// Reads the report pipe of the child just started, whose reading end is
  /// `reportFd` (closed here): true once the child has run exec; false with
  /// the reason after reaping a child that failed before it.
  bool AwaitExec(int reportFd, const Options& options, std::string* error);
  /// Waits until `fd` is ready for `events` or the child's output has
  /// something (which is then drained), until `deadline`: 1 when `fd` is
  /// ready, 0 at the deadline, -1 with errno on failure.
  int PollWithOutput(int fd, short events, Deadline deadline);
  void CloseDescriptors();
  /// The buffer the next bytes to send are appended to: emptied first when
  /// everything in it has gone out.
  std::string* StartOutgoing();

  pid_t mPid = -1;
  int mWriteFd = -1;   // our end of the child's descriptor 3
  int mReadFd = -1;    // our end of the child's descriptor 4
  int mOutputFd = -1;  // our end of the child's standard output, with Output::Pipe()
  OutputSink mOutputSink;
  int mWaitStatus = -1;
  bool mKilled = false;
  rusage mUsage;
  quorvin::FrameDecoder mDecoder;
  bool mReadNow = true;   // the kernel reads the child's pipe with RWF_NOWAIT
  std::string mOutgoing;  // frames being sent, kept for its capacity
  size_t mSent = 0;       // of mOutgoing, gone out
};

}  // namespace launch

#endif  // LAUNCH_AGENT_PROCESS_H_
