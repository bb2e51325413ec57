/*
 * Starts the agent binary as a child process, talks to it in length-prefixed frames over two pipes
 * and collects its exit status and output. The constructor forks, puts the pipe ends on
 * descriptors 3 and 4 and sends standard output and error to files in a temporary home. Arriving
 * bytes gather in mPending, from which Reply and Remaining cut whole frames, so a partial frame
 * carries over to the next call. Finish closes the agent's input and reaps it.
 */
#include "agent_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace strikel_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "strikel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) mPath = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!mPath.empty()) fs::remove_all(mPath, ignored);
}

void TempDir::Write(const std::string& name, const std::string& text) const {
  const fs::path file = fs::path(mPath) / name;
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

std::string AgentBinary() { return STRIKEL_BINARY; }

std::string BuildDirectory() { return fs::path(STRIKEL_BINARY).parent_path().string(); }

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

AgentProcess::AgentProcess(const Options& options) {
  if (!options.userScript.empty()) mHome.Write(".vornhal/strikel.rb", options.userScript);
  int in[2] = {-1, -1};   // simulator -> agent
  int out[2] = {-1, -1};  // agent -> simulator
  // Close-on-exec keeps these ends out of other programs the tests start; a stray write end there
  // would hide the end of input from the agent.
  if (options.withLink && (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)) return;

  const std::string cwd = options.cwd.empty() ? BuildDirectory() : options.cwd;
  const std::string outPath = mHome.path() + "/stdout";
  const std::string errPath = mHome.path() + "/stderr";
  std::vector<std::string> args = {AgentBinary()};
  args.insert(args.end(), options.args.begin(), options.args.end());

  mPid = fork();
  if (mPid == 0) {
    // Move the pipe ends out of the way first: they may be 3 or 4 already.
    int agentIn = options.withLink ? fcntl(in[0], F_DUPFD, 10) : -1;
    int agentOut = options.withLink ? fcntl(out[1], F_DUPFD, 10) : -1;
    if (options.withLink) {
      // The source is 10 or above, so it never equals the target: dup2 onto itself would leave
      // close-on-exec set, and the agent would lose the descriptor at exec.
      dup2(agentIn, 3);
      dup2(agentOut, 4);
    } else {
      close(3);
      close(4);
    }
    const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    // The copies made by F_DUPFD carry no close-on-exec flag and would otherwise stay open in the
    // agent.
    for (int fd = 5; fd < 1024; ++fd) close(fd);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("HOME", mHome.path().c_str(), 1);
    unsetenv("STRIKEL_SCRIPT");  // nor any script the caller's environment names
    // Applied last, so a test can override HOME or name a script after all.
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (options.withLink) {
    // While the parent held out[1], reading from the agent would never reach end of file.
    close(in[0]);
    close(out[1]);
    mToAgent = in[1];
    mFromAgent = out[0];
  }
}

AgentProcess::~AgentProcess() {
  // Finish stores -1 or an exit code, so -2 means the child has not been reaped.
  if (mPid > 0 && mStatus == -2) {
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
  }
  if (mToAgent >= 0) close(mToAgent);
  if (mFromAgent >= 0) close(mFromAgent);
}

void AgentProcess::Send(const std::string& body) {
  // The length goes first in network byte order: "K" is sent as 00 00 00 01 4B.
  std::string frame(4, '\0');
  const uint32_t length = htonl(static_cast<uint32_t>(body.size()));
  std::memcpy(&frame[0], &length, 4);
  frame += body;
  size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n = write(mToAgent, frame.data() + done, frame.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// False covers a timeout, an error and end of input alike.
bool AgentProcess::ReadSome(int timeoutMs) {
  if (mFromAgent < 0) return false;
  pollfd p{mFromAgent, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char chunk[65536];
  const ssize_t n = read(mFromAgent, chunk, sizeof chunk);
  if (n <= 0) return false;
  mPending.append(chunk, static_cast<size_t>(n));
  return true;
}

namespace {

// Takes the next whole frame off the front of `bytes`.
bool TakeFrame(std::string& bytes, std::string* frame) {
  if (bytes.size() < 4) return false;
  uint32_t length;
  std::memcpy(&length, bytes.data(), 4);
  length = ntohl(length);
  // Subtracting avoids a 32-bit wrap in 4 + length. With 7 bytes held and a length of 5, 3 < 5
  // leaves everything in place for later.
  if (bytes.size() - 4 < length) return false;
  *frame = bytes.substr(4, length);
  bytes.erase(0, 4 + length);
  return true;
}

}  // namespace

// Ends with the first "D" or "I", leaving later frames pending. The timeout applies to each read,
// not to the whole reply.
std::vector<std::string> AgentProcess::Reply(int timeoutMs) {
  std::vector<std::string> frames;
  for (;;) {
    std::string frame;
    while (TakeFrame(mPending, &frame)) {
      frames.push_back(frame);
      if (frame == "D" || frame == "I") return frames;
    }
    if (!ReadSome(timeoutMs)) {
      frames.push_back("<no reply>");
      return frames;
    }
  }
}

std::vector<std::string> AgentProcess::Remaining(int timeoutMs) {
  while (ReadSome(timeoutMs)) {
  }
  std::vector<std::string> frames;
  std::string frame;
  while (TakeFrame(mPending, &frame)) frames.push_back(frame);
  return frames;
}

int AgentProcess::Finish(int timeoutMs) {
  if (mToAgent >= 0) {
    close(mToAgent);
    mToAgent = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (waitpid(mPid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(mPid, SIGKILL);
      waitpid(mPid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal, the SIGKILL above included, gives -1.
  mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return mStatus;
}

std::string AgentProcess::Stdout() const { return ReadFile(mHome.path() + "/stdout"); }

std::string AgentProcess::Stderr() const { return ReadFile(mHome.path() + "/stderr"); }

}  // namespace strikel_test
