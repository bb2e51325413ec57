/*
 * Starts a real child program through AgentProcess and judges it from outside: by the frames it
 * returns, the text it prints, its wait status and the errors of refused starts. A test edits the
 * fixture's options, starts the child, exchanges frames through Send, Flush and Receive, then
 * closes the child's input and reaps it before looking at its output. That order matters, because
 * an echoing child prints its last line and exits only at end of input. Two tests fork first, so
 * that becoming a subreaper, or dying without cleanup, happens outside the test runner.
 */
#include "launch/agent_process.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace launch {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string. Ends relies on this, since the stat file
// of a reaped process is gone.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of its statement, so the text is in the file before the
// permissions replace the old ones; even a read-only file can be made this way.
void WriteFile(const std::string& path, const std::string& text, fs::perms perms) {
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

// True once `pid` has ended (gone, or a zombie nobody reaps yet), waiting up
// to five seconds for it: a killed process dies when it is next scheduled.
bool Ends(pid_t pid) {
  const Deadline deadline = DeadlineIn(5.0);
  for (;;) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the command name, which stands in parentheses and may hold a ")"
    // itself. In "42 (a) b) Z 1" the last ")" is the one followed by the state, so the search runs
    // from the end.
    const size_t paren = stat.rfind(')');
    if (stat.empty() || (paren != std::string::npos && stat.compare(paren, 4, ") Z ") == 0)) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Starts the test child (tests/test_child.cpp) in a private directory.
class AgentProcessTest : public ::testing::Test {
 protected:
  // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
  // Standard error keeps its default here, and tests that use Run expect its text in the same file
  // as standard output.
  void SetUp() override {
    char pattern[] = "/tmp/launch_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    options.program = TEST_CHILD;
    options.standardOutput = Output::File(dir + "/out");
  }
  // The child is killed before its directory is removed, so that it cannot write there meanwhile.
  // Kill is also reached after a reap, or when no child was ever started. The error code overload
  // keeps a failed removal from throwing.
  void TearDown() override {
    child.Kill();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // The options stay as they are between starts, so a test changes only what differs. A failed
  // assertion here returns from this helper alone; the calling test goes on.
  void Start(std::vector<std::string> args) {
    options.args = std::move(args);
    std::string error;
    ASSERT_TRUE(child.Start(options, &error)) << error;
  }
  // Runs the child to its end and returns what it printed.
  std::string Run(std::vector<std::string> args) {
    // The input is closed first so that a child reading frames can finish, and the file is read
    // only after the reap, when the output is complete. It is always dir + "/out", so a test that
    // redirects the output has to read its own file.
    Start(std::move(args));
    child.CloseInput();
    child.Reap(DeadlineIn(5.0));
    return ReadFile(dir + "/out");
  }
  // The error of a start that must fail.
  std::string Refusal() {
    // A refused start must leave the object usable: several tests call this repeatedly, or start
    // the same child properly afterwards.
    std::string error;
    EXPECT_FALSE(child.Start(options, &error));
    EXPECT_FALSE(child.running());
    return error;
  }

  std::string dir;
  Options options;
  AgentProcess child;
};

TEST_F(AgentProcessTest, ChildSeesOnlyItsLinkAndTheStandardDescriptors) {
  // A descriptor the parent leaves open across exec is not passed on.
  const int leaked = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  EXPECT_EQ(Run({"fds"}), "0 1 2 3 4\nstandard error\n");
  // With a link the child has two more descriptors: it reads frames on 3 and writes them on 4.
  options.link = false;
  EXPECT_EQ(Run({"fds"}), "0 1 2\nstandard error\n");
  close(leaked);
}

TEST_F(AgentProcessTest, FramesGoBothWaysWhole) {
  // A body far longer than a pipe holds: the child reads it whole before it
  // answers, so the send must wait for room while the child reads.
  options.maxReceiveBody = 1 << 20;
  Start({"echo"});
  for (const std::string& body : {std::string("D"), std::string(), std::string(300000, 'x')}) {
    ASSERT_EQ(child.Send(body, DeadlineIn(5.0)), AgentProcess::Result::kOk);
    // Preset so that the empty body counts as received only if Receive really overwrites the
    // string.
    std::string back = "unset";
    ASSERT_EQ(child.Receive(&back, DeadlineIn(5.0)), AgentProcess::Result::kOk);
    EXPECT_EQ(back, body);
  }
  child.CloseInput();
  child.Reap(DeadlineIn(5.0));
  ASSERT_TRUE(WIFEXITED(child.waitStatus()));
  EXPECT_EQ(WEXITSTATUS(child.waitStatus()), 0);
  EXPECT_EQ(ReadFile(dir + "/out"), "end of input\n");
}

TEST_F(AgentProcessTest, OutputsGoWhereTheyAreSent) {
  struct Case {
    const char* name;
    Output out;
    Output err;
    const char* outFile;  // contents afterwards
    const char* errFile;
  };
  const std::string out = dir + "/o";
  const std::string err = dir + "/e";
  const Case cases[] = {
      {"separate files", Output::File(out), Output::File(err), "0 1 2 3 4\n", "standard error\n"},
      {"standard error joins output", Output::File(out), Output::StandardOutput(),
       "0 1 2 3 4\nstandard error\n", "old\n"},
      {"appended", Output::File(out, true), Output::File(err, true), "old\n0 1 2 3 4\n",
       "old\nstandard error\n"},
      {"discarded", Output::Discard(), Output::Discard(), "old\n", "old\n"},
  };
  for (const Case& c : cases) {
    // Old contents tell the outcomes apart: "old" alone means the file was left untouched, "old"
    // in front means it was appended to, and no "old" means it was truncated. Both files are reset
    // for each case.
    WriteFile(out, "old\n", fs::perms::owner_read | fs::perms::owner_write);
    WriteFile(err, "old\n", fs::perms::owner_read | fs::perms::owner_write);
    options.standardOutput = c.out;
    options.standardError = c.err;
    Run({"fds"});
    EXPECT_EQ(ReadFile(out), c.outFile) << c.name;
    EXPECT_EQ(ReadFile(err), c.errFile) << c.name;
  }
}

// What a child writes to its output pipe, "chatter N" style: lines of 64
// bytes counting up, cut at `bytes`.
std::string Chatter(long bytes) {
  // A line is 63 digits and a newline; the 65th byte of the buffer is for the terminator. For 1000
  // bytes the loop runs 16 times, and the last round, at 960, adds only 40 characters, so the text
  // ends in the middle of a line.
  std::string text;
  char line[65];
  for (long at = 0; at < bytes; at += 64) {
    std::snprintf(line, sizeof line, "%063ld\n", at / 64);
    text.append(line, static_cast<size_t>(bytes - at < 64 ? bytes - at : 64));
  }
  return text;
}

TEST_F(AgentProcessTest, OutputPipeHandsTheParentEveryByteWhileItWaits) {
  // Three times what the largest pipe holds: the child can only finish
  // writing, and so answer, if the parent drains the pipe while it waits
  // for the answer.
  const long bytes = 3 << 20;
  std::string got;
  options.standardOutput = Output::Pipe();
  options.outputSink = [&got](std::string_view text) { got.append(text); };
  Start({"chatter", std::to_string(bytes)});
  std::string body;
  // The child sends "said" only after its last byte of output, so this call returns kOk only if it
  // also empties the output pipe.
  ASSERT_EQ(child.Receive(&body, DeadlineIn(20.0)), AgentProcess::Result::kOk);
  EXPECT_EQ(body, "said");
  ASSERT_EQ(child.Send("x", DeadlineIn(5.0)), AgentProcess::Result::kOk);
  ASSERT_EQ(child.Receive(&body, DeadlineIn(5.0)), AgentProcess::Result::kOk);
  // The child prints one more line after its input closes, so Reap has to pass on output as well.
  child.CloseInput();
  child.Reap(DeadlineIn(5.0));
  // Compared as a bool, so that a failure prints the size and not megabytes of text.
  EXPECT_TRUE(got == Chatter(bytes) + "end of input\n") << got.size() << " bytes";
}

TEST_F(AgentProcessTest, OutputPipeIsDrainedWhenTheChildIsKilled) {
  std::string got;
  options.standardOutput = Output::Pipe();
  options.outputSink = [&got](std::string_view text) { got.append(text); };
  Start({"chatter", "1000"});
  std::string body;
  ASSERT_EQ(child.Receive(&body, DeadlineIn(5.0)), AgentProcess::Result::kOk);
  // The child flushed its 1000 bytes before it sent the frame, so they are in the pipe or already
  // with the sink. Kill must hand over the remainder. No "end of input" follows, since the child
  // never gets to see one.
  child.Kill();
  EXPECT_EQ(got, Chatter(1000));
}

TEST_F(AgentProcessTest, OutputPipeNeedsASinkAndTakesStandardErrorOnlyThroughOutput) {
  options.standardOutput = Output::Pipe();
  EXPECT_EQ(Refusal(), std::string("cannot run ") + TEST_CHILD + ": an output pipe needs a sink");
  // A sink that does nothing satisfies the first check, so that the second refusal is about
  // standard error alone.
  options.outputSink = [](std::string_view) {};
  options.standardError = Output::Pipe();
  EXPECT_EQ(Refusal(), std::string("cannot run ") + TEST_CHILD +
                           ": standard error joins a pipe only through standard output");
  // Standard error through standard output: both arrive.
  std::string got;
  options.outputSink = [&got](std::string_view text) { got.append(text); };
  options.standardError = Output::StandardOutput();
  Start({"fds"});
  child.CloseInput();
  child.Reap(DeadlineIn(5.0));
  EXPECT_EQ(got, "0 1 2 3 4\nstandard error\n");
}

TEST_F(AgentProcessTest, OutputFileThatCannotBeOpenedIsRefused) {
  options.standardError = Output::File(dir + "/missing/err");
  EXPECT_EQ(Refusal(), "cannot open " + dir + "/missing/err: No such file or directory");
}

TEST_F(AgentProcessTest, EnvironmentIsTheParentsWithTheOverrides) {
  ASSERT_EQ(setenv("LAUNCH_TEST_INHERITED", "kept", 1), 0);
  ASSERT_EQ(setenv("LAUNCH_TEST_REPLACED", "parent", 1), 0);
  // Of two overrides of one name the later wins.
  options.environment = {
      {"LAUNCH_TEST_REPLACED", "first"}, {"LAUNCH_TEST_NEW", "a=b c"}, {"LAUNCH_TEST_REPLACED", "child"}};
  EXPECT_EQ(
      Run({"env", "LAUNCH_TEST_INHERITED", "LAUNCH_TEST_REPLACED", "LAUNCH_TEST_NEW", "LAUNCH_TEST_NONE"}),
      "LAUNCH_TEST_INHERITED=kept\nLAUNCH_TEST_REPLACED=child\nLAUNCH_TEST_NEW=a=b c\nLAUNCH_TEST_NONE "
      "unset\n");
  // The overrides are for the child only; the parent's own environment must not change.
  EXPECT_STREQ(getenv("LAUNCH_TEST_REPLACED"), "parent");
  unsetenv("LAUNCH_TEST_INHERITED");
  unsetenv("LAUNCH_TEST_REPLACED");
}

TEST_F(AgentProcessTest, ChildRunsInItsWorkingDirectory) {
  options.workingDirectory = dir;
  // The child reports its directory with symbolic links resolved, so the expected path is resolved
  // too.
  EXPECT_EQ(Run({"cwd"}), fs::canonical(dir).string() + "\n");
  options.workingDirectory = dir + "/missing";
  EXPECT_EQ(Refusal(), "cannot change to directory " + dir + "/missing: No such file or directory");
  // A program named relative to the parent's directory is the one run there.
  options.program = fs::relative(TEST_CHILD).string();
  // Without a slash the name would be looked up in PATH instead of being taken as a relative path.
  if (options.program.find('/') == std::string::npos) options.program = "./" + options.program;
  options.workingDirectory = dir;
  EXPECT_EQ(Run({"cwd"}), fs::canonical(dir).string() + "\n");
}

TEST_F(AgentProcessTest, NameWithoutSlashIsLookedUpInPathAsExecvpDoes) {
  // Earlier PATH entries hold a directory and a file that cannot be run under
  // the same name; both are passed over.
  const std::string notRunnable = dir + "/a";
  const std::string directory = dir + "/b";
  const std::string runnable = dir + "/c";
  for (const std::string& d : {notRunnable, directory, runnable}) fs::create_directory(d);
  WriteFile(notRunnable + "/launch-test-child", "", fs::perms::owner_read);
  fs::create_directory(directory + "/launch-test-child");
  fs::create_symlink(TEST_CHILD, runnable + "/launch-test-child");
  // Copied before setenv, which may invalidate the pointer getenv returned; the copy also serves
  // to restore PATH at the end.
  const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  ASSERT_EQ(setenv("PATH", (notRunnable + ":" + directory + ":" + runnable + ":" + path).c_str(), 1), 0);

  options.program = "launch-test-child";
  // The child's argv[0] is the name as it was given, not the path found for it.
  EXPECT_EQ(Run({"args", "x"}), "launch-test-child\nargs\nx\n");
  options.program = "launch-test-no-such-program";
  EXPECT_EQ(Refusal(), "cannot run launch-test-no-such-program: not found in PATH");
  setenv("PATH", path.c_str(), 1);
}

TEST_F(AgentProcessTest, ProgramThatCannotRunIsRefusedWithTheReason) {
  // An executable text without a "#!" line. execvp would hand such a file to /bin/sh; here it has
  // to be refused.
  const std::string script = dir + "/no-interpreter";
  WriteFile(script, "just text\n", fs::perms::owner_all);
  const std::string plain = dir + "/plain";
  WriteFile(plain, "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    std::string program;
    std::string error;
  };
  const Case cases[] = {
      {"/nonexistent/agent", "cannot run /nonexistent/agent: No such file or directory"},
      {dir, "cannot run " + dir + ": Is a directory"},
      {plain, "cannot run " + plain + ": Permission denied"},
      {"/dev/null", "cannot run /dev/null: not a regular file"},
      {script, "cannot run " + script + ": Exec format error"},
  };
  for (const Case& c : cases) {
    options.program = c.program;
    EXPECT_EQ(Refusal(), c.error);
  }
}

TEST_F(AgentProcessTest, FrameThatDoesNotFitAtOnceIsSentOnByFlushInOrder) {
  options.maxReceiveBody = 1 << 20;
  Start({"late", "500"});
  // More than a pipe holds by default, and the child reads nothing for its first 500 milliseconds,
  // so part of the frame must stay behind.
  const std::string big(300000, 'b');
  // A deadline that has passed: what fits goes now, the rest waits.
  EXPECT_EQ(child.Send(big, Clock::now()), AgentProcess::Result::kTimeout);
  EXPECT_TRUE(child.sending());
  // A timeout means queued, not dropped. This short frame must wait behind the rest of the long
  // one, or it would land in the middle of that frame's body.
  EXPECT_EQ(child.Send("after", Clock::now()), AgentProcess::Result::kTimeout);
  EXPECT_EQ(child.Flush(DeadlineIn(5.0)), AgentProcess::Result::kOk);
  EXPECT_FALSE(child.sending());
  // With nothing left to send, even a deadline that has passed gives kOk.
  EXPECT_EQ(child.Flush(Clock::now()), AgentProcess::Result::kOk);
  for (const std::string& body : {big, std::string("after")}) {
    std::string back;
    ASSERT_EQ(child.Receive(&back, DeadlineIn(5.0)), AgentProcess::Result::kOk);
    EXPECT_TRUE(back == body) << back.size();
  }
}

TEST_F(AgentProcessTest, SendAndReceiveGiveUpAtTheirDeadlines) {
  Start({"hang"});
  std::string body;
  EXPECT_EQ(child.Receive(&body, DeadlineIn(0.1)), AgentProcess::Result::kTimeout);
  // More than the pipe holds, to a child that never reads.
  EXPECT_EQ(child.Send(std::string(1 << 20, 's'), DeadlineIn(0.1)), AgentProcess::Result::kTimeout);
  // A timeout does not end the child; that is left to the caller, here to TearDown.
  EXPECT_TRUE(child.running());
}

TEST_F(AgentProcessTest, AbsurdFrameLengthIsABrokenLink) {
  Start({"garbage"});
  std::string body;
  // The child sends only the header and then hangs. A receiver that accepted the length would wait
  // for the body and report kTimeout.
  EXPECT_EQ(child.Receive(&body, DeadlineIn(5.0)), AgentProcess::Result::kBroken);
  EXPECT_EQ(child.maxReceiveBody(), kMaxReceiveBody);
}

TEST_F(AgentProcessTest, DyingChildClosesTheLinkAndIsReaped) {
  Start({"exit", "3"});
  std::string body;
  EXPECT_EQ(child.Receive(&body, DeadlineIn(5.0)), AgentProcess::Result::kClosed);
  child.Reap(DeadlineIn(5.0));
  EXPECT_FALSE(child.running());
  // The pid is given up once the child is reaped, while its wait status stays readable.
  EXPECT_EQ(child.pid(), -1);
  ASSERT_TRUE(WIFEXITED(child.waitStatus()));
  EXPECT_EQ(WEXITSTATUS(child.waitStatus()), 3);
  EXPECT_FALSE(child.killed());
  EXPECT_EQ(child.Send("S", DeadlineIn(1.0)), AgentProcess::Result::kClosed);
}

// The test program does not ignore SIGPIPE itself.
TEST_F(AgentProcessTest, SendingToAChildThatDiedFailsWithoutEndingTheParent) {
  Start({"exit", "0"});
  const pid_t pid = child.pid();
  // Ends does not reap, so the child object still takes the process for running. Waiting here
  // makes sure the reading end of the pipe is closed before the send, which then meets a broken
  // pipe.
  ASSERT_TRUE(Ends(pid));
  EXPECT_EQ(child.Send("S", DeadlineIn(5.0)), AgentProcess::Result::kClosed);
}

TEST_F(AgentProcessTest, ReapKillsAChildThatIgnoresEndOfInput) {
  Start({"hang"});
  child.CloseInput();
  child.Reap(DeadlineIn(0.1));
  EXPECT_FALSE(child.running());
  ASSERT_TRUE(WIFSIGNALED(child.waitStatus()));
  EXPECT_EQ(WTERMSIG(child.waitStatus()), SIGKILL);
  EXPECT_TRUE(child.killed());
}

TEST_F(AgentProcessTest, DestructionKillsEverythingTheChildStarted) {
  pid_t pid = -1;
  pid_t grandchild = -1;
  {
    AgentProcess spawner;
    options.args = {"spawn"};
    std::string error;
    ASSERT_TRUE(spawner.Start(options, &error)) << error;
    pid = spawner.pid();
    std::string body;
    // The frame is sent after the fork, so the grandchild exists before the block ends and the
    // destructor runs.
    ASSERT_EQ(spawner.Receive(&body, DeadlineIn(5.0)), AgentProcess::Result::kOk);
    grandchild = std::stoi(body);
  }
  EXPECT_TRUE(Ends(pid));
  EXPECT_TRUE(Ends(grandchild));
}

TEST_F(AgentProcessTest, WhatAChildLeavesInItsGroupEndsWithIt) {
  // Regression: a child that ended on time left its own children running.
  Start({"leave"});
  std::string body;
  ASSERT_EQ(child.Receive(&body, DeadlineIn(5.0)), AgentProcess::Result::kOk);
  const pid_t left = std::stoi(body);
  child.CloseInput();
  child.Reap(DeadlineIn(5.0));
  ASSERT_TRUE(WIFEXITED(child.waitStatus()));
  // The child left by itself at end of input, so killed() stays false although the rest of its
  // group had to be ended.
  EXPECT_FALSE(child.killed());
  EXPECT_TRUE(Ends(left));
}

TEST_F(AgentProcessTest, SubreaperEndsWhatAChildMovedOutOfItsGroup) {
  // In a process of its own, which becomes the subreaper, so that this
  // test process stays none.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t reaper = fork();
  ASSERT_GE(reaper, 0);
  // The exit status names the step that failed, from 2 to 5. _exit is used so that the forked copy
  // of the test runner does not run on.
  if (reaper == 0) {
    close(fds[0]);
    if (!BecomeSubreaper()) _exit(2);
    AgentProcess escaper;
    std::string error;
    options.args = {"escape"};
    std::string body;
    if (!escaper.Start(options, &error) ||
        escaper.Receive(&body, DeadlineIn(5.0)) != AgentProcess::Result::kOk)
      _exit(3);
    const pid_t escaped = std::stoi(body);
    if (write(fds[1], &escaped, sizeof escaped) != static_cast<ssize_t>(sizeof escaped)) _exit(4);
    escaper.CloseInput();
    escaper.Reap(DeadlineIn(5.0));
    // The escaped process has its own session, so ending the child's group misses it. When its
    // parent dies it becomes a child of this subreaper, where this call finds it.
    EndRemainingChildren(DeadlineIn(5.0));
    // ECHILD proves that no child is left; a result of 0 would mean that one is still running.
    _exit(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD ? 0 : 5);
  }
  // With this copy closed, the read below sees end of file, instead of blocking, if the reaper
  // exits before it writes.
  close(fds[1]);
  pid_t escaped = -1;
  // Must stop the test on failure: with escaped still -1, the kill at the end would go to every
  // process this one may signal.
  ASSERT_EQ(read(fds[0], &escaped, sizeof escaped), static_cast<ssize_t>(sizeof escaped));
  close(fds[0]);
  int status = -1;
  waitpid(reaper, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Ends(escaped));
  kill(escaped, SIGKILL);  // should the test have failed
}

TEST_F(AgentProcessTest, ChildDiesWithItsParent) {
  // A parent that dies without a word (no destructor runs) takes the child
  // with it.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    AgentProcess orphan;
    std::string error;
    options.args = {"hang"};
    const pid_t pid = orphan.Start(options, &error) ? orphan.pid() : -1;
    if (write(fds[1], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  pid_t orphan = -1;
  ASSERT_EQ(read(fds[0], &orphan, sizeof orphan), static_cast<ssize_t>(sizeof orphan));
  close(fds[0]);
  waitpid(parent, nullptr, 0);
  // A failed start sends -1. It has to be caught here, because /proc/-1/stat does not exist and
  // Ends would report success.
  ASSERT_GT(orphan, 0);
  EXPECT_TRUE(Ends(orphan));
}

TEST_F(AgentProcessTest, CpuTimeOfTheEndedChildIsReported) {
  Start({"burn", "150"});
  EXPECT_GT(child.pid(), 0);
  EXPECT_EQ(child.usage().ru_utime.tv_sec + child.usage().ru_utime.tv_usec, 0);
  // This child never reads its input, so it ends by itself without CloseInput.
  child.Reap(DeadlineIn(30.0));
  ASSERT_TRUE(WIFEXITED(child.waitStatus()));
  // User and system time are summed because the child's clock() counts both. Microseconds are
  // added before the division: 100600 and 49900 give 150, while dividing each first would give
  // 149.
  const long cpuMs = (child.usage().ru_utime.tv_sec + child.usage().ru_stime.tv_sec) * 1000 +
                     (child.usage().ru_utime.tv_usec + child.usage().ru_stime.tv_usec) / 1000;
  EXPECT_GE(cpuMs, 150);
}

}  // namespace
}  // namespace launch
