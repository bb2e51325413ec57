/*
 * Runs an agent as a child process and exchanges length-limited frames with it over two pipes.
 * Start opens the log, creates the pipes and forks; the child finds its input on descriptor 3 and
 * its output on 4. Send and Receive use non-blocking descriptors and wait in poll, so a silent
 * agent costs no more than the time to the deadline. CloseInput, Reap and Kill end the agent. A
 * descriptor of -1 means closed and an mPid of -1 means nothing is left to wait for, which lets
 * the closing calls be repeated.
 */
#include "agent_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace matchsim {
namespace {

// Milliseconds left until `deadline`, rounded up, at least 0.
int RemainingMs(Deadline deadline) {
  // Counts in microseconds and rounds up, so that a last fraction of a millisecond still waits: 1
  // µs gives (1 + 999) / 1000 = 1, and 1001 µs gives 2.
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  // A negative timeout would make poll wait without end, so a deadline that has passed becomes 0.
  if (left <= 0) return 0;
  const long long ms = (left + 999) / 1000;
  // The cap keeps a very distant deadline within the range of int.
  return ms > 1000000000 ? 1000000000 : static_cast<int>(ms);
}

// Setting the descriptor to -1 keeps a second call from closing a number the system has since
// given to something else.
void CloseFd(int* fd) {
  if (*fd >= 0) {
    close(*fd);
    *fd = -1;
  }
}

// Runs in the child between fork and exec, so only async-signal-safe calls.
[[noreturn]] void BecomeAgent(const char* program, char* const argv[], int fromSim, int toSim, int log,
                              pid_t parent) {
  // The agent leads a group of its own, so that Kill can reach the processes it starts as well.
  setpgid(0, 0);
  // Asks for SIGKILL when the parent dies. This must come before the getppid check: a parent that
  // died earlier sends no signal any more, and only the changed parent id tells of it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the simulator is already gone

  // Undo what the simulator set for itself: ignored SIGPIPE would survive exec.
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  sigaction(SIGINT, &dfl, nullptr);
  sigaction(SIGTERM, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  // The mask of blocked signals survives exec too, so it is emptied for the agent.
  sigprocmask(SIG_SETMASK, &none, nullptr);

  // Move the three descriptors above the ones they are going to replace
  // before dup2 puts them in place (dup2 onto itself would keep close-on-exec).
  const int in = fcntl(fromSim, F_DUPFD, 10);
  const int out = fcntl(toSim, F_DUPFD, 10);
  const int logFd = fcntl(log, F_DUPFD, 10);
  const int devNull = open("/dev/null", O_RDONLY);
  if (in < 0 || out < 0 || logFd < 0 || devNull < 0) _exit(127);
  // /dev/null goes first because its descriptor was not moved up and may be a number that a later
  // dup2 overwrites. The log serves both standard output and standard error.
  if (dup2(devNull, 0) < 0 || dup2(logFd, 1) < 0 || dup2(logFd, 2) < 0 || dup2(in, 3) < 0 ||
      dup2(out, 4) < 0) {
    _exit(127);
  }
  // Also closes the copies made from 10 up, which carry no close-on-exec flag.
  closefrom(5);
  // Returns only on failure. Start cannot report that any more; it shows as a closed pipe and exit
  // status 127.
  execv(program, argv);
  _exit(127);
}

}  // namespace

AgentProcess::~AgentProcess() {
  if (running()) Kill();
  CloseDescriptors();
}

bool AgentProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& logPath, std::string* error) {
  // Checked before the fork because a failing exec can no longer reach the caller as an error
  // text.
  if (access(program.c_str(), X_OK) != 0) {
    *error = "cannot run " + program + ": " + strerror(errno);
    return false;
  }
  const int log = logPath.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                  : open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) {
    *error = "cannot open " + (logPath.empty() ? std::string("/dev/null") : logPath) + ": " + strerror(errno);
    return false;
  }
  int toAgent[2];
  int fromAgent[2];
  // Close-on-exec keeps these ends out of other agents started later. An end left open there would
  // hide the end of file from this agent or from the simulator.
  if (pipe2(toAgent, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + strerror(errno);
    close(log);
    return false;
  }
  if (pipe2(fromAgent, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + strerror(errno);
    close(log);
    close(toAgent[0]);
    close(toAgent[1]);
    return false;
  }

  // Everything the child needs is built before fork: it may not allocate.
  std::vector<char*> argv;
  // The pointers borrow from program and args, which stay alive until the fork; the child then has
  // its own copy of the memory.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) BecomeAgent(program.c_str(), argv.data(), toAgent[0], fromAgent[1], log, parent);
  // Saved at once, since the close calls below may change errno.
  const int forkErrno = errno;
  // The child's ends must be closed here: while the simulator itself held the writing end of
  // fromAgent, read would never report the end of file.
  close(toAgent[0]);
  close(fromAgent[1]);
  close(log);
  if (pid < 0) {
    close(toAgent[1]);
    close(fromAgent[0]);
    *error = std::string("fork: ") + strerror(forkErrno);
    return false;
  }
  setpgid(pid, pid);  // also here, so that the group exists whichever runs first
  mPid = pid;
  mWaitStatus = -1;
  mWriteFd = toAgent[1];
  mReadFd = fromAgent[0];
  // Only the simulator's ends become non-blocking. The agent's ends are separate open files and
  // keep blocking as a plain program expects.
  fcntl(mWriteFd, F_SETFL, fcntl(mWriteFd, F_GETFL) | O_NONBLOCK);
  fcntl(mReadFd, F_SETFL, fcntl(mReadFd, F_GETFL) | O_NONBLOCK);
  return true;
}

AgentProcess::Result AgentProcess::Send(std::string_view body, Deadline deadline) {
  if (mWriteFd < 0) return Result::kClosed;
  const std::string frame = wire::EncodeFrame(body);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    // Writes first and polls only when the pipe is full. An agent that is gone shows as EPIPE only
    // while SIGPIPE is ignored; otherwise the signal would end the simulator.
    const ssize_t n = write(mWriteFd, frame.data() + sent, frame.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) return Result::kInterrupted;
    if (n < 0 && errno != EAGAIN) return Result::kClosed;  // EPIPE: the agent is gone
    pollfd p{mWriteFd, POLLOUT, 0};
    const int ready = poll(&p, 1, RemainingMs(deadline));
    if (ready == 0) return Result::kTimeout;
    if (ready < 0) return errno == EINTR ? Result::kInterrupted : Result::kClosed;
  }
  return Result::kOk;
}

// Frames already buffered are handed out before the pipe is read, even if it has been closed
// since. A partial frame stays in mReader, so after a timeout or an interruption a later call
// carries on from there.
AgentProcess::Result AgentProcess::Receive(std::string* body, Deadline deadline) {
  for (;;) {
    switch (mReader.Next(body)) {
      case wire::FrameReader::Status::kFrame:
        return Result::kOk;
      case wire::FrameReader::Status::kTooLong:
        return Result::kBroken;
      case wire::FrameReader::Status::kNeedMore:
        break;
    }
    if (mReadFd < 0) return Result::kClosed;
    char buffer[4096];
    const ssize_t n = read(mReadFd, buffer, sizeof buffer);
    if (n > 0) {
      mReader.Append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return Result::kClosed;
    if (errno == EINTR) return Result::kInterrupted;
    if (errno != EAGAIN) return Result::kClosed;
    pollfd p{mReadFd, POLLIN, 0};
    const int ready = poll(&p, 1, RemainingMs(deadline));
    if (ready == 0) return Result::kTimeout;
    if (ready < 0) return errno == EINTR ? Result::kInterrupted : Result::kClosed;
  }
}

// The agent sees the end of its input, while what it still writes can be read.
void AgentProcess::CloseInput() { CloseFd(&mWriteFd); }

// Gives the agent until the deadline to exit by itself, looking every 5 ms, and then kills it. If
// waitpid fails for a reason other than a signal, there is no child to wait for and the status
// stays unknown at -1.
void AgentProcess::Reap(Deadline deadline) {
  while (mPid > 0) {
    int status = 0;
    const pid_t r = waitpid(mPid, &status, WNOHANG);
    if (r == mPid || (r < 0 && errno != EINTR)) {
      mWaitStatus = r == mPid ? status : -1;
      mPid = -1;
      break;
    }
    if (Clock::now() >= deadline) {
      Kill();
      break;
    }
    const timespec pause{0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  CloseDescriptors();
}

void AgentProcess::Kill() {
  if (mPid > 0) {
    // The agent leads its own group: this also ends whatever it started.
    if (kill(-mPid, SIGKILL) != 0) kill(mPid, SIGKILL);
    int status = 0;
    pid_t r;
    do {
      // Waits without a deadline, as SIGKILL can be neither caught nor ignored; a signal to the
      // simulator merely restarts the wait.
      r = waitpid(mPid, &status, 0);
    } while (r < 0 && errno == EINTR);
    mWaitStatus = r == mPid ? status : -1;
    // Once collected, the process id may be given to another process, so it must not be signalled
    // again.
    mPid = -1;
  }
  CloseDescriptors();
}

void AgentProcess::CloseDescriptors() {
  CloseFd(&mWriteFd);
  CloseFd(&mReadFd);
}

}  // namespace matchsim
