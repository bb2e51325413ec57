#include "launch/agent_process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

extern char** environ;

namespace launch {
namespace {

// Milliseconds left until `deadline`, rounded up, at least 0; -1 (wait
// without limit) for kNoDeadline.
int RemainingMs(Deadline deadline) {
  if (deadline == kNoDeadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  const long long ms = (left + 999) / 1000;
  return ms > 1000000000 ? 1000000000 : static_cast<int>(ms);
}

void CloseFd(int* fd) {
  if (*fd >= 0) {
    close(*fd);
    *fd = -1;
  }
}

// Why a path cannot be run, or "" if it names a regular executable file.
std::string Unrunnable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return strerror(errno);
  if (S_ISDIR(st.st_mode)) return strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (access(path.c_str(), X_OK) != 0) return strerror(errno);
  return "";
}

// The room asked for in an output pipe: as much as a busy child writes in a
// long turn. Linux lets anybody have up to 1 MiB (fs.pipe-max-size).
constexpr int kOutputPipeBytes = 1 << 20;

// Opens what `output` names for the child; -1 in *fd where the child keeps
// the parent's stream (or takes standard output's). For a pipe, *parentFd
// gets the end the parent reads, non-blocking.
bool OpenOutput(const Output& output, int* fd, int* parentFd, std::string* error) {
  *fd = -1;
  switch (output.kind()) {
    case Output::Kind::kInherit:
    case Output::Kind::kStandardOutput:
      return true;
    case Output::Kind::kPipe: {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + strerror(errno);
        return false;
      }
      fcntl(ends[0], F_SETPIPE_SZ, kOutputPipeBytes);  // best effort: 64 KiB otherwise
      fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
      *parentFd = ends[0];
      *fd = ends[1];
      return true;
    }
    case Output::Kind::kDiscard:
      *fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
      break;
    case Output::Kind::kFile:
      *fd = open(output.path().c_str(),
                 O_WRONLY | O_CREAT | O_CLOEXEC | (output.append() ? O_APPEND : O_TRUNC), 0644);
      break;
  }
  if (*fd < 0) {
    *error = "cannot open " + (output.kind() == Output::Kind::kFile ? output.path() : "/dev/null") + ": " +
             strerror(errno);
    return false;
  }
  return true;
}

// The parent's environment with `overrides` set; of two overrides of one
// name the later wins.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
  auto overridden = [&overrides](std::string_view name, size_t from) {
    for (size_t i = from; i < overrides.size(); ++i) {
      if (overrides[i].first == name) return true;
    }
    return false;
  };
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!overridden(text.substr(0, text.find('=')), 0)) env.emplace_back(text);
  }
  for (size_t i = 0; i < overrides.size(); ++i) {
    if (!overridden(overrides[i].first, i + 1)) env.push_back(overrides[i].first + "=" + overrides[i].second);
  }
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What the child tells its parent through the report pipe when it cannot
// become the program; nothing arrives when exec succeeds.
struct Report {
  enum Step : int { kSetUp, kWorkingDirectory, kExec };
  int step;
  int error;
};

// Everything the child needs, prepared before it starts: between its start and exec
// it may only make async-signal-safe calls, so it may not allocate.
struct Plan {
  const char* path;
  char* const* argv;
  char* const* envp;
  const char* workingDirectory;  // nullptr: stay
  int fromParent;                // becomes 3; -1 without a link
  int toParent;                  // becomes 4; -1 without a link
  int standardOutput;            // becomes 1; -1: keep it
  int standardError;             // becomes 2; -1: keep it, or see below
  bool errorToOutput;            // 2 becomes whatever 1 is
  int report;                    // the report pipe's writing end
  pid_t parent;
};

// The child runs Fail, Lift, BecomeProgram and ChildMain on a stack the
// address sanitizer does not know (see SpawnChild); they make system calls
// only, so they are left uninstrumented.
[[gnu::no_sanitize_address]] [[noreturn]] void Fail(int report, Report::Step step) {
  const Report r{step, errno};
  ssize_t ignored = write(report, &r, sizeof r);
  (void)ignored;
  _exit(127);
}

// Moves `fd` above the descriptors the child is going to fill, so that no
// dup2 below overwrites it before it is used (and none is dup2'ed onto
// itself, which would keep its close-on-exec flag).
[[gnu::no_sanitize_address]] int Lift(int fd) { return fd < 0 ? -1 : fcntl(fd, F_DUPFD, 10); }

[[gnu::no_sanitize_address]] [[noreturn]] void BecomeProgram(const Plan& plan) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != plan.parent) _exit(127);  // the parent is already gone

  // Undo what the parent set for itself: ignored signals and the signal mask
  // would survive exec.
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  sigaction(SIGINT, &dfl, nullptr);
  sigaction(SIGTERM, &dfl, nullptr);
  sigaction(SIGHUP, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  const int report = fcntl(plan.report, F_DUPFD_CLOEXEC, 10);
  if (report < 0) _exit(127);
  const int in = Lift(plan.fromParent);
  const int out = Lift(plan.toParent);
  const int standardOutput = Lift(plan.standardOutput);
  const int standardError = Lift(plan.standardError);
  const int devNull = open("/dev/null", O_RDONLY);
  if ((plan.fromParent >= 0 && (in < 0 || out < 0)) || (plan.standardOutput >= 0 && standardOutput < 0) ||
      (plan.standardError >= 0 && standardError < 0) || devNull < 0 || dup2(devNull, 0) < 0 ||
      (standardOutput >= 0 && dup2(standardOutput, 1) < 0) ||
      (plan.errorToOutput ? dup2(1, 2) < 0 : standardError >= 0 && dup2(standardError, 2) < 0)) {
    Fail(report, Report::kSetUp);
  }
  if (in >= 0) {
    if (dup2(in, 3) < 0 || dup2(out, 4) < 0) Fail(report, Report::kSetUp);
  } else {
    close(3);
    close(4);
  }
  // The report pipe stays open (until exec closes it) at 5; nothing else
  // above 4 reaches the program.
  if (dup3(report, 5, O_CLOEXEC) < 0) Fail(report, Report::kSetUp);
  closefrom(6);
  if (plan.workingDirectory != nullptr && chdir(plan.workingDirectory) != 0) {
    Fail(5, Report::kWorkingDirectory);
  }
  execve(plan.path, plan.argv, plan.envp);
  Fail(5, Report::kExec);
}

[[gnu::no_sanitize_address]] int ChildMain(void* plan) { BecomeProgram(*static_cast<const Plan*>(plan)); }

// Starts the child as posix_spawn does: it borrows the parent's memory until
// it runs exec, while the parent waits, so no page tables are copied for it
// and torn down again at its exec (on a virtual machine most of what a start
// costs, 22 times a match). It runs BecomeProgram on a stack of its own,
// which makes system calls only; every signal stays blocked until that has
// put the parent's handlers back to the defaults, so that none of them runs
// in the child on the parent's memory. The child's pid, or -1 with errno.
pid_t SpawnChild(const Plan& plan) {
  constexpr std::size_t kStackBytes = 64 * 1024;
  const std::unique_ptr<char[]> stack(new char[kStackBytes]);
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const pid_t pid =
      clone(ChildMain, stack.get() + kStackBytes, CLONE_VM | CLONE_VFORK | SIGCHLD, const_cast<Plan*>(&plan));
  const int cloneErrno = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = cloneErrno;
  return pid;
}

// Why a start with `options` cannot work; empty when it can.
std::string OptionsProblem(const Options& options) {
  if (options.standardOutput.kind() == Output::Kind::kStandardOutput) {
    return "standard output cannot go to itself";
  }
  if (options.standardError.kind() == Output::Kind::kPipe) {
    return "standard error joins a pipe only through standard output";
  }
  if (options.standardOutput.kind() == Output::Kind::kPipe && !options.outputSink) {
    return "an output pipe needs a sink";
  }
  return "";
}

// Writing to a child that has died must fail (kClosed), not end the
// parent; a handler the parent installed stays.
void IgnoreBrokenPipes() {
  struct sigaction pipeAction;
  if (sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && pipeAction.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
}

// The path the child runs: the program found as execvp finds it, made
// absolute when the child changes its working directory, so that the program
// found is the one run.
bool ResolveProgram(const Options& options, std::string* path, std::string* error) {
  std::string reason;
  if (!FindProgram(options.program, path, &reason)) {
    *error = "cannot run " + options.program + ": " + reason;
    return false;
  }
  if (!options.workingDirectory.empty() && (*path)[0] != '/') {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) {
      *error = "cannot run " + options.program + ": " + strerror(errno);
      return false;
    }
    *path = std::string(here) + "/" + *path;
  }
  return true;
}

// The descriptors of one start. Every one is opened close-on-exec, so that
// no other child started meanwhile inherits it; the child puts its own in
// place. What is still held is closed with the object.
struct StartDescriptors {
  int standardOutput = -1;
  int standardError = -1;
  int outputPipe = -1;  // the parent's end, with Output::Pipe()
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  int report[2] = {-1, -1};

  StartDescriptors() = default;
  StartDescriptors(const StartDescriptors&) = delete;
  StartDescriptors& operator=(const StartDescriptors&) = delete;
  ~StartDescriptors() { CloseAll(); }

  bool Open(const Options& options, std::string* error) {
    if (!OpenOutput(options.standardOutput, &standardOutput, &outputPipe, error) ||
        !OpenOutput(options.standardError, &standardError, &outputPipe, error)) {
      return false;
    }
    if ((options.link && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)) ||
        pipe2(report, O_CLOEXEC) != 0) {
      *error = std::string("pipe: ") + strerror(errno);
      return false;
    }
    return true;
  }

  void CloseAll() {
    for (int* fd : {&standardOutput, &standardError, &outputPipe, &toChild[0], &toChild[1], &fromChild[0],
                    &fromChild[1], &report[0], &report[1]}) {
      CloseFd(fd);
    }
  }
};

// The ends of a started child's pipes that the parent keeps.
struct ParentEnds {
  int write = -1;   // the child's descriptor 3
  int read = -1;    // the child's descriptor 4
  int output = -1;  // the child's standard output, with Output::Pipe()
  int report = -1;  // closes on the child's exec, or brings its Report
};

// Starts the child that becomes the program at `path`. In the parent the ends
// it keeps go to *ends and every other descriptor of *fds is closed. The
// child's pid, or -1 with the reason in *error when it cannot start.
pid_t StartProgram(const Options& options, const std::string& path, StartDescriptors* fds, ParentEnds* ends,
                   std::string* error) {
  std::vector<std::string> args;
  args.push_back(options.program);
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv = Pointers(args);
  std::vector<std::string> env = Environment(options.environment);
  std::vector<char*> envp = Pointers(env);
  const Plan plan{path.c_str(),
                  argv.data(),
                  envp.data(),
                  options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(),
                  fds->toChild[0],
                  fds->fromChild[1],
                  fds->standardOutput,
                  fds->standardError,
                  options.standardError.kind() == Output::Kind::kStandardOutput,
                  fds->report[1],
                  getpid()};

  const pid_t pid = SpawnChild(plan);
  const int forkErrno = errno;
  if (pid < 0) {
    fds->CloseAll();
    *error = std::string("clone: ") + strerror(forkErrno);
    return -1;
  }
  *ends = ParentEnds{fds->toChild[1], fds->fromChild[0], fds->outputPipe, fds->report[0]};
  fds->toChild[1] = fds->fromChild[0] = fds->outputPipe = fds->report[0] = -1;  // kept from CloseAll
  fds->CloseAll();
  setpgid(pid, pid);  // also here, so that the group exists whichever runs first
  return pid;
}

}  // namespace

bool BecomeSubreaper() { return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

void EndRemainingChildren(Deadline deadline) {
  const std::string self = std::to_string(getpid());
  for (;;) {
    pid_t reaped;
    do {
      reaped = waitpid(-1, nullptr, WNOHANG | __WALL);
    } while (reaped > 0 || (reaped < 0 && errno == EINTR));
    if (reaped < 0) return;  // ECHILD: none left
    // Each thread's children, as the kernel lists them; one killed now may
    // have started another, which comes to this process in the next round.
    DIR* tasks = opendir(("/proc/" + self + "/task").c_str());
    if (tasks == nullptr) return;
    while (const dirent* task = readdir(tasks)) {
      if (task->d_name[0] == '.') continue;
      std::FILE* list = std::fopen(("/proc/" + self + "/task/" + task->d_name + "/children").c_str(), "r");
      if (list == nullptr) continue;
      for (long pid; std::fscanf(list, "%ld", &pid) == 1;) kill(static_cast<pid_t>(pid), SIGKILL);
      std::fclose(list);
    }
    closedir(tasks);
    if (Clock::now() >= deadline) return;
    const timespec pause{0, 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

Deadline DeadlineIn(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

bool FindProgram(const std::string& program, std::string* path, std::string* reason) {
  if (program.find('/') != std::string::npos) {
    *reason = Unrunnable(program);
    if (!reason->empty()) return false;
    *path = program;
    return true;
  }
  if (!program.empty()) {
    // As execvp: PATH's directories in order, an empty entry meaning the
    // working directory, and the C library's default without PATH.
    const char* variable = std::getenv("PATH");
    const std::string dirs = variable != nullptr ? variable : "/bin:/usr/bin";
    for (size_t begin = 0; begin <= dirs.size();) {
      size_t end = dirs.find(':', begin);
      if (end == std::string::npos) end = dirs.size();
      const std::string candidate = (end > begin ? dirs.substr(begin, end - begin) : ".") + "/" + program;
      if (Unrunnable(candidate).empty()) {
        *path = candidate;
        return true;
      }
      begin = end + 1;
    }
  }
  *reason = "not found in PATH";
  return false;
}

AgentProcess::AgentProcess() : mDecoder(kMaxReceiveBody) { memset(&mUsage, 0, sizeof mUsage); }

AgentProcess::~AgentProcess() {
  if (running()) Kill();
  CloseDescriptors();
}

bool AgentProcess::Start(const Options& options, std::string* error) {
  if (mPid > 0) {
    *error = "cannot run " + options.program + ": the last program started still runs";
    return false;
  }
  CloseDescriptors();
  mWaitStatus = -1;
  mKilled = false;
  memset(&mUsage, 0, sizeof mUsage);
  const std::string problem = OptionsProblem(options);
  if (!problem.empty()) {
    *error = "cannot run " + options.program + ": " + problem;
    return false;
  }
  IgnoreBrokenPipes();
  std::string path;
  if (!ResolveProgram(options, &path, error)) return false;
  StartDescriptors fds;
  if (!fds.Open(options, error)) return false;
  ParentEnds ends;
  const pid_t pid = StartProgram(options, path, &fds, &ends, error);
  if (pid < 0) return false;
  mPid = pid;
  mWriteFd = ends.write;
  mReadFd = ends.read;
  mOutputFd = ends.output;
  mOutputSink = options.outputSink;
  if (!AwaitExec(ends.report, options, error)) return false;
  // Writes must never wait past a deadline; reads are asked with poll first
  // when there is one, and otherwise block in the read itself, so that a
  // parent in lockstep with its child wakes as soon as it can.
  if (mWriteFd >= 0) fcntl(mWriteFd, F_SETFL, fcntl(mWriteFd, F_GETFL) | O_NONBLOCK);
  mDecoder = quorvin::FrameDecoder(options.maxReceiveBody);
  return true;
}

bool AgentProcess::AwaitExec(int reportFd, const Options& options, std::string* error) {
  // The report pipe closes on exec; a report instead means the child failed.
  Report r{};
  ssize_t got;
  do {
    got = read(reportFd, &r, sizeof r);
  } while (got < 0 && errno == EINTR);
  close(reportFd);
  if (got != static_cast<ssize_t>(sizeof r)) return true;
  Wait(true);
  CloseDescriptors();
  mWaitStatus = -1;  // as if it never started
  memset(&mUsage, 0, sizeof mUsage);
  switch (r.step) {
    case Report::kWorkingDirectory:
      *error = "cannot change to directory " + options.workingDirectory + ": " + strerror(r.error);
      break;
    case Report::kExec:
      *error = "cannot run " + options.program + ": " + strerror(r.error);
      break;
    default:
      *error = "cannot set up " + options.program + ": " + strerror(r.error);
      break;
  }
  return false;
}

AgentProcess::Result AgentProcess::Send(std::string_view body, Deadline deadline) {
  if (mWriteFd < 0) return Result::kClosed;
  quorvin::AppendFrame(body, StartOutgoing());
  return Flush(deadline);
}

void AgentProcess::Enqueue(std::string_view body) {
  if (mWriteFd >= 0) quorvin::AppendFrame(body, StartOutgoing());
}

AgentProcess::Result AgentProcess::SendBytes(std::string_view bytes, Deadline deadline) {
  if (mWriteFd < 0) return Result::kClosed;
  StartOutgoing()->append(bytes);
  return Flush(deadline);
}

std::string* AgentProcess::StartOutgoing() {
  if (!sending()) {
    mOutgoing.clear();
    mSent = 0;
  }
  return &mOutgoing;
}

AgentProcess::Result AgentProcess::Flush(Deadline deadline) {
  while (sending()) {
    if (mWriteFd < 0) return Result::kClosed;
    const ssize_t n = write(mWriteFd, mOutgoing.data() + mSent, mOutgoing.size() - mSent);
    if (n > 0) {
      mSent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) return Result::kInterrupted;
    if (n < 0 && errno != EAGAIN) return Result::kClosed;  // EPIPE: the child is gone
    const int ready = PollWithOutput(mWriteFd, POLLOUT, deadline);
    if (ready == 0) return Result::kTimeout;
    if (ready < 0) return errno == EINTR ? Result::kInterrupted : Result::kClosed;
  }
  return Result::kOk;
}

AgentProcess::Result AgentProcess::Receive(std::string* body, Deadline deadline) {
  for (;;) {
    std::string_view next;
    switch (mDecoder.Next(&next)) {
      case quorvin::FrameDecoder::Status::kFrame:
        body->assign(next.data(), next.size());
        return Result::kOk;
      case quorvin::FrameDecoder::Status::kTooLong:
        return Result::kBroken;
      case quorvin::FrameDecoder::Status::kNeedMore:
        break;
    }
    if (mReadFd < 0) return Result::kClosed;
    if (deadline != kNoDeadline || mOutputFd >= 0) {
      // In lockstep the answer is mostly there by the time it is asked for:
      // read what is there first, and wait only when nothing is.
      if (mReadNow) {
        const ssize_t n = quorvin::ReadOnceNow(mReadFd, &mDecoder);
        if (n > 0) continue;
        if (n == 0) return Result::kClosed;
        if (errno == EINTR) return Result::kInterrupted;
        if (errno == EOPNOTSUPP) {
          mReadNow = false;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
          return Result::kClosed;
        }
      }
      const int ready = PollWithOutput(mReadFd, POLLIN, deadline);
      if (ready == 0) return Result::kTimeout;
      if (ready < 0) return errno == EINTR ? Result::kInterrupted : Result::kClosed;
    }
    // Readable now (or no deadline): this read does not wait past it.
    const ssize_t n = quorvin::ReadOnce(mReadFd, &mDecoder);
    if (n > 0) continue;
    if (n == 0) return Result::kClosed;
    return errno == EINTR ? Result::kInterrupted : Result::kClosed;
  }
}

int AgentProcess::PollWithOutput(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {mOutputFd, POLLIN, 0}};
    const int ready = poll(p, mOutputFd >= 0 ? 2 : 1, RemainingMs(deadline));
    if (ready <= 0) return ready;
    if (p[0].revents != 0) return 1;
    DrainOutput();
    // A child that writes without pause must not keep us past the deadline.
    if (deadline != kNoDeadline && Clock::now() >= deadline) return 0;
  }
}

void AgentProcess::DrainOutput() {
  // At most what a full pipe holds, so that a child that writes without
  // pause cannot keep the parent here.
  char buffer[16384];
  for (int round = 0; mOutputFd >= 0 && round < kOutputPipeBytes / static_cast<int>(sizeof buffer); ++round) {
    const ssize_t n = read(mOutputFd, buffer, sizeof buffer);
    if (n > 0) {
      mOutputSink(std::string_view(buffer, static_cast<size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {
      CloseFd(&mOutputFd);  // the end of its output
    }
  }
}

void AgentProcess::CloseInput() { CloseFd(&mWriteFd); }

bool AgentProcess::Wait(bool block) {
  int status = 0;
  rusage usage;
  memset(&usage, 0, sizeof usage);
  pid_t r;
  do {
    r = wait4(mPid, &status, block ? 0 : WNOHANG, &usage);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  if (r == mPid) {
    mWaitStatus = status;
    mUsage = usage;
  }
  // What it left running in its group goes with it. The group keeps its
  // number while anything is in it, so this reaches no stranger.
  kill(-mPid, SIGKILL);
  mPid = -1;
  return true;
}

void AgentProcess::Reap(Deadline deadline) {
  while (mPid > 0 && !Wait(false)) {
    DrainOutput();  // a child blocked on a full pipe would never exit
    if (Clock::now() >= deadline) {
      Kill();
      break;
    }
    const timespec pause{0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  DrainOutput();
  CloseDescriptors();
}

void AgentProcess::Kill() {
  if (mPid > 0) {
    mKilled = true;
    // The child leads its own group: this also ends whatever it started.
    if (kill(-mPid, SIGKILL) != 0) kill(mPid, SIGKILL);
    Wait(true);
  }
  DrainOutput();
  CloseDescriptors();
}

void AgentProcess::CloseDescriptors() {
  mOutgoing.clear();
  mSent = 0;
  CloseFd(&mWriteFd);
  CloseFd(&mReadFd);
  CloseFd(&mOutputFd);
}

}  // namespace launch
