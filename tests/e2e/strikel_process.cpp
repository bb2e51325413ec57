/*
 * Starts the agent in a private home directory, exchanges frames with it over the link and
 * collects what it printed. The constructor writes the init script and sets the environment before
 * the process starts. Send and Reply then alternate for each turn, and Finish closes the input,
 * reads the link to its end and returns the exit status. Frames that arrive during Finish wait in
 * mUnread until Remaining takes them. Standard output and error are files in the home directory,
 * so they can be read until the object is destroyed.
 */
#include "strikel_process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace strikel_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "strikel-test-XXXXXX").string();
  // mkdtemp replaces the X's inside `pattern` itself, so the path is copied only afterwards. If it
  // fails, the path stays empty and the destructor removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) mPath = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failures there instead of throwing, which a destructor
  // must not do.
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
  // A file that cannot be opened reads as empty text, as happens for standard output when it was
  // discarded.
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

launch::Deadline In(int ms) { return launch::DeadlineIn(ms / 1000.0); }

}  // namespace

StrikelProcess::StrikelProcess(const Options& options) {
  if (!options.userScript.empty()) mHome.Write(".vornhal/strikel.rb", options.userScript);
  launch::Options run;
  run.program = AgentBinary();
  run.args = options.args;
  // A private HOME, and no init script named by the caller's environment
  // (an empty STRIKEL_SCRIPT counts as none), unless the test sets one.
  run.environment = {{"HOME", mHome.path()}, {"STRIKEL_SCRIPT", ""}};
  // The test's pairs follow the defaults, so STRIKEL_SCRIPT may occur twice; tests that set it
  // rely on the later one taking effect.
  run.environment.insert(run.environment.end(), options.env.begin(), options.env.end());
  run.workingDirectory = options.cwd.empty() ? BuildDirectory() : options.cwd;
  run.standardOutput =
      options.stdoutToNull ? launch::Output::Discard() : launch::Output::File(mHome.path() + "/stdout");
  run.standardError = launch::Output::File(mHome.path() + "/stderr");
  run.link = options.withLink;
  std::string error;
  EXPECT_TRUE(mProcess.Start(run, &error)) << error;
}

void StrikelProcess::Send(const std::string& body) { mProcess.Send(body, In(10000)); }

void StrikelProcess::SendBytes(const std::string& bytes) { mProcess.SendBytes(bytes, In(10000)); }

std::vector<std::string> StrikelProcess::Reply(int timeoutMs) {
  std::vector<std::string> frames;
  std::string frame;
  for (;;) {
    // The deadline is made anew for each frame: `timeoutMs` limits the silence between frames, not
    // the whole reply.
    if (mProcess.Receive(&frame, In(timeoutMs)) != launch::AgentProcess::Result::kOk) {
      frames.push_back("<no reply>");
      return frames;
    }
    frames.push_back(frame);
    if (frame == "D" || frame == "I") return frames;
  }
}

std::vector<std::string> StrikelProcess::Remaining(int timeoutMs) {
  std::vector<std::string> frames;
  // The swap empties mUnread, so a second call does not return the same frames, and the kept ones
  // precede those read now.
  frames.swap(mUnread);
  std::string frame;
  while (mProcess.Receive(&frame, In(timeoutMs)) == launch::AgentProcess::Result::kOk)
    frames.push_back(frame);
  return frames;
}

int StrikelProcess::Finish(int timeoutMs) {
  mProcess.CloseInput();
  // Read to the end of the agent's output, so that it never waits to write.
  const launch::Deadline deadline = In(timeoutMs);
  std::string frame;
  while (mProcess.Receive(&frame, deadline) == launch::AgentProcess::Result::kOk) mUnread.push_back(frame);
  mProcess.Reap(deadline);
  const int status = mProcess.waitStatus();
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string StrikelProcess::Stdout() const { return ReadFile(mHome.path() + "/stdout"); }

std::string StrikelProcess::Stderr() const { return ReadFile(mHome.path() + "/stderr"); }

}  // namespace strikel_test
