/*
 * Runs Ruby scripts through ScriptServer and checks what they leave behind in the node tree and in
 * the log. The fixture creates a core, registers the Probe class, collects error lines in a string
 * stream and gives each test a scratch directory. A test writes a script, runs it, looks up nodes
 * by path and compares the log with the exact expected text. The last tests check where init
 * scripts are searched: the user's folder below $HOME, the working directory, the program's
 * folder, then the installed directory.
 */
#include "kelvane/scriptserver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kelvane/kelvane.h"
#include "test_classes.h"

namespace kelvane {
namespace {

using testing_classes::Class_Probe;
using testing_classes::Probe;

// An empty result stands for failure; TearDown would then fail to change back and report it.
std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  return getcwd(buf.data(), buf.size()) != nullptr ? std::string(buf.data()) : std::string();
}

std::string ProgramDirectory() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  // readlink does not terminate the text, so its length comes from the return value. A failure
  // (-1) gives an empty path.
  std::string path(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

void MakeDirs(const std::string& path) {
  // Makes each parent in turn: for "/a/b" the steps are "/", "/a" and, after the loop, "/a/b".
  // Results are ignored because existing directories fail harmlessly. The path must be absolute,
  // as the first step takes just its first character.
  for (size_t pos = 1; pos != std::string::npos; pos = path.find('/', pos + 1)) {
    mkdir(path.substr(0, pos).c_str(), 0755);
  }
  mkdir(path.c_str(), 0755);
}

void WriteFile(const std::string& path, const std::string& text) {
  MakeDirs(path.substr(0, path.rfind('/')));
  // The temporary stream closes at the end of the statement, so the file is complete before anyone
  // reads it. Earlier contents are replaced.
  std::ofstream(path) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A core with the Probe class, its log captured, in a scratch directory that
// is also the working directory and $HOME while the test runs.
class ScriptServerTest : public ::testing::Test {
 protected:
  ScriptServerTest() : mRoot(".vornhal_test"), mCore(mRoot.GetCore()) {
    // Starts from no streams at all, so that mLog alone receives text, and only errors.
    mCore->GetLogServer()->RemoveAllStreams();
    mCore->GetLogServer()->AddStream(&mLog, LogServer::eError);
    mCore->RegisterClassObject(new Class_Probe, "");
  }

  void SetUp() override {
    // A writable array, since mkdtemp puts the chosen name into it.
    char pattern[] = "/tmp/kelvane_script_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
    mOldCwd = CurrentDirectory();
    // The text is copied below because setenv may invalidate the pointer from getenv. The flag
    // keeps an unset HOME apart from an empty one, so that TearDown can restore either.
    const char* home = std::getenv("HOME");
    mHadHome = home != nullptr;
    if (home != nullptr) mOldHome = home;
    MakeDirs(mDir + "/work");
    ASSERT_EQ(chdir((mDir + "/work").c_str()), 0);
    // This directory is not created here; a test that needs a user script makes it through
    // WriteFile.
    setenv("HOME", (mDir + "/home").c_str(), 1);
  }

  void TearDown() override {
    // Leave the log before the file streams and directories go away.
    mCore->GetLogServer()->RemoveAllStreams();
    // Has to come before the removal: a process left in a deleted directory could not find its
    // working directory in the next test.
    if (chdir(mOldCwd.c_str()) != 0) ADD_FAILURE() << "cannot restore the working directory";
    if (mHadHome) {
      setenv("HOME", mOldHome.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    const std::string cmd = "rm -rf '" + mDir + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << mDir;
  }

  // Gives all errors since the start of the test or the last mLog.str(""). The flush is needed
  // because lines can still be pending in the log server.
  std::string Log() {
    *mCore->GetLogServer() << std::flush;
    return mLog.str();
  }

  // Writes `code` to a script file and runs it.
  bool RunScript(const std::string& code, const std::string& name = "script.rb") {
    // Kept in a member because error messages begin with this path and the tests build their
    // expected text from it.
    mScript = mDir + "/" + name;
    WriteFile(mScript, code);
    return mCore->GetScriptServer()->Run(mScript);
  }

  // Null means either no node at the path or a node of another class. Tests that want to prove
  // absence therefore ask mCore->Get directly.
  boost::shared_ptr<Probe> ProbeAt(const std::string& path) {
    return boost::dynamic_pointer_cast<Probe>(mCore->Get(path));
  }

  // Declared before mRoot and mCore and so destroyed after them, because the log server keeps
  // writing to this stream by its address.
  std::ostringstream mLog;
  Kelvane mRoot;
  boost::shared_ptr<Core> mCore;
  std::string mDir;
  std::string mScript;
  std::string mOldCwd;
  std::string mOldHome;
  bool mHadHome = false;
};

TEST_F(ScriptServerTest, ScriptCreatesNodesByClassAtPaths) {
  // The script checks itself: a failed condition raises, which makes Run return false and puts the
  // message in the log. The second path lacks the leading slash and still counts from the root.
  ASSERT_TRUE(
      RunScript("raise 'first failed' unless new('Probe', '/sys/CommServer')\n"
                "raise 'second failed' unless new('Probe', 'sys/Behavior')\n"));
  ASSERT_TRUE(ProbeAt("/sys/CommServer"));
  ASSERT_TRUE(ProbeAt("/sys/Behavior"));
  EXPECT_TRUE(ProbeAt("/sys/CommServer")->mConstructed);
  EXPECT_EQ(ProbeAt("/sys/Behavior")->mLinked, 1);
  EXPECT_EQ(Log(), "");
}

TEST_F(ScriptServerTest, NewReportsFailureAndExistsAnswers) {
  ASSERT_TRUE(
      RunScript("raise 'made an unknown class' if new('Nope', '/sys/Nope')\n"
                "new('Probe', '/sys/P')\n"
                "raise 'made it twice' if new('Probe', '/sys/P')\n"
                "raise 'no class folder' unless exists?('/classes/Probe')\n"
                "raise 'no node' unless exists?('sys/P')\n"
                "raise 'ghost' if exists?('/sys/Nope')\n"));
  // Each failed new leaves two lines, the core's reason and then the call as the script made it.
  // new itself answers false without raising, and exists? logs nothing for a missing node.
  EXPECT_EQ(Log(),
            "ERROR: (Core) cannot create 'Nope': unknown class\n"
            "ERROR: (ScriptServer) new('Nope', '/sys/Nope') failed\n"
            "ERROR: (Core) cannot link a node at '/sys/P': the place is taken\n"
            "ERROR: (ScriptServer) new('Probe', '/sys/P') failed\n");
}

TEST_F(ScriptServerTest, ANodeClassThatThrowsFailsOnlyItsNew) {
  mCore->RegisterClassObject(new testing_classes::Class_Throwing("Throwing", true), "");
  ASSERT_TRUE(
      RunScript("raise 'made it' if new('Throwing', '/t')\n"
                "new('Probe', '/after')\n"));
  EXPECT_TRUE(ProbeAt("/after"));
  // The text of the C++ exception ends up in the script server's own line, and new answers false,
  // so the script goes on to its next line.
  EXPECT_EQ(Log(), "ERROR: (ScriptServer) new('Throwing', '/t') failed: thrown in OnLink\n");
}

TEST_F(ScriptServerTest, SyntaxErrorIsLoggedWithFileAndLineAndRunsNothing) {
  EXPECT_FALSE(
      RunScript("new('Probe', '/early')\n"
                "x = 1\n"
                "y = (x +\n"
                "z = ]\n"));
  EXPECT_FALSE(mCore->Get("/early"));
  EXPECT_EQ(Log(), "ERROR: (ScriptServer) " + mScript + ":4: syntax error, unexpected ']'\n");
}

TEST_F(ScriptServerTest, RuntimeErrorKeepsTheNodesMadeBeforeIt) {
  EXPECT_FALSE(
      RunScript("new('Probe', '/first')\n"
                "\n"
                "raise 'boom'\n"
                "new('Probe', '/second')\n"));
  EXPECT_TRUE(ProbeAt("/first"));
  EXPECT_FALSE(mCore->Get("/second"));
  EXPECT_EQ(Log(), "ERROR: (ScriptServer) " + mScript + ":3: boom (RuntimeError)\n");
}

TEST_F(ScriptServerTest, ErrorsInsideMethodsAndHostFunctionsAreReported) {
  struct Case {
    const char* code;
    const char* where;  // after the file name
    const char* what;
  };
  const Case cases[] = {
      {"def setup\n  undefined_thing\nend\nsetup\n", ":2:in setup",
       "undefined method 'undefined_thing' (NoMethodError)"},
      {"x = 1\nnew('Probe')\n", ":2:in new",
       "wrong number of arguments (given 1, expected 2) (ArgumentError)"},
      {"new(1, 2)\n", ":1:in new", "Integer cannot be converted to String (TypeError)"},
      {"log 'stderr', :loud\n", ":1:in log",
       "unknown log priority (use :debug, :normal, :warning, :error or :all) (ArgumentError)"},
      {"1 / 0\n", ":1", "divided by 0 (ZeroDivisionError)"},
      {"def f; f; end\nf\n", ":1:in f", "stack level too deep (SystemStackError)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The log runs on across the cases, so the previous error has to be dropped before the next
    // comparison.
    mLog.str("");
    EXPECT_FALSE(RunScript(c.code));
    EXPECT_EQ(Log(), "ERROR: (ScriptServer) " + mScript + c.where + ": " + c.what + "\n");
  }
}

// A script that makes a Tuned node at /sys/t, runs `lines` from line 2 on,
// and then makes a Probe to show that it went on to the end.
std::string TunedScript(const std::string& lines) {
  return "new('Tuned', '/sys/t')\n" + lines + "new('Probe', '/after')\n";
}

TEST_F(ScriptServerTest, ScriptCallsNodeFunctionsByNameOrAsMethods) {
  mCore->RegisterClassObject(new testing_classes::Class_Tuned, "");
  ASSERT_TRUE(RunScript(
      TunedScript("raise 'call failed' unless call('/sys/t', 'set', 4, 0.1, true, 'by name') == true\n"
                  "t = node 'sys/t'\n"
                  "raise 'method failed' unless t.count(5) == true\n"
                  "call '/sys/t', :touch\n")));
  boost::shared_ptr<testing_classes::Tuned> t =
      boost::dynamic_pointer_cast<testing_classes::Tuned>(mCore->Get("/sys/t"));
  ASSERT_TRUE(t);
  // The value comes from the later t.count(5). Together with set and touch that makes the three
  // calls checked below; touch is named by a symbol, set by a string.
  EXPECT_EQ(t->mCount, 5);
  EXPECT_NEAR(t->mScale, 0.1, 1e-16);  // Ruby's reading of 0.1 is not always the nearest double
  // The difference allowed above is far smaller than the spacing of floats near 0.1, so the float
  // can be compared exactly.
  EXPECT_EQ(t->mScaleAsFloat, 0.1f);
  EXPECT_TRUE(t->mOn);
  EXPECT_EQ(t->mLabel, "by name");
  EXPECT_EQ(t->mCalls, 3);
  EXPECT_EQ(Log(), "");
}

TEST_F(ScriptServerTest, ABadNodeCallIsReportedWithItsLineAndTheScriptGoesOn) {
  mCore->RegisterClassObject(new testing_classes::Class_Tuned, "");
  struct Case {
    const char* lines;  // from line 2 of the script
    const char* error;  // after "file:"
  };
  const Case cases[] = {
      // The answer is false, not an exception.
      {"raise 'answered true' if call('/sys/t', 'nope')\n",
       "2: nope on '/sys/t': Tuned has no function 'nope'"},
      {"\nraise 'answered true' if node('/sys/t').nope(1)\n",
       "3: nope on '/sys/t': Tuned has no function 'nope'"},
      {"call '/sys/t', 'set', 1\n", "2: set on '/sys/t': wrong number of arguments (given 1, expected 4)"},
      {"node('/sys/t').set 1, 2.5, 'yes', 'x'\n",
       "2: set on '/sys/t': argument 3 must be true or false, not a string"},
      {"node('/sys/t').set 1, 2.5, nil, 'x'\n",
       "2: set on '/sys/t': argument 3 must be true or false, not nil"},
      {"node('/sys/t').set 1, 2.5, true, :label\n",
       "2: set on '/sys/t': argument 4 must be a string, not another object"},
      {"node('/sys/t').count 2**40\n",
       "2: count on '/sys/t': argument 1 must be an integer within the range of int, not 1099511627776"},
      {"node('/sys/t').count(-3)\n", "2: count on '/sys/t': count -3 is below 0"},
      {"node('/sys/t').explode\n", "2: explode on '/sys/t': failed: exploded"},
      {"call '/sys/gone', 'touch'\n", "2: touch on '/sys/gone': there is no node there"},
      {"call '/sys', 'touch'\n", "2: touch on '/sys': the node has no functions"},
      {"call '/sys/t'\n", "2: a node function needs a node path and a function name"},
      {"call 1, 'touch'\n", "2: a node function needs a node path and a function name"},
      {"def tune\n  node('/sys/t').count(-1)\nend\ntune\n", "3: count on '/sys/t': count -1 is below 0"},
      {"[1, 2].each do |n|\n  call '/sys/t', 'count', -n\nend\n",
       "3: count on '/sys/t': count -1 is below 0\n"
       "ERROR: (ScriptServer) SCRIPT:3: count on '/sys/t': count -2 is below 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // The core lives on through all the cases. Nodes left by the previous one would make new fail
    // with extra log lines, and an old Tuned would bring its call count along.
    for (const char* path : {"/sys/t", "/after"}) {
      if (boost::shared_ptr<Leaf> leaf = mCore->Get(path)) leaf->Unlink();
    }
    mLog.str("");
    ASSERT_TRUE(RunScript(TunedScript(c.lines)));
    EXPECT_TRUE(ProbeAt("/after"));
    std::string expected = std::string("ERROR: (ScriptServer) ") + mScript + ":" + c.error + "\n";
    // The loop case logs two errors, and the second needs the script's path, which is known only
    // at run time; SCRIPT holds its place in the table.
    for (size_t at; (at = expected.find("SCRIPT")) != std::string::npos;) expected.replace(at, 6, mScript);
    EXPECT_EQ(Log(), expected);
    boost::shared_ptr<testing_classes::Tuned> t =
        boost::dynamic_pointer_cast<testing_classes::Tuned>(mCore->Get("/sys/t"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->mCalls, 0);
  }
}

TEST_F(ScriptServerTest, ARaisingInspectDoesNotHideTheError) {
  EXPECT_FALSE(
      RunScript("class Bad < StandardError\n"
                "  def inspect; raise 'again'; end\n"
                "end\n"
                "raise Bad\n"));
  // The text of an exception comes from calling its inspect. When that raises in turn, the report
  // falls back on fixed words, with the file but no line.
  EXPECT_EQ(Log(), "ERROR: (ScriptServer) " + mScript + ": script error\n");
}

TEST_F(ScriptServerTest, EachRunStartsWithAFreshInterpreter) {
  ASSERT_TRUE(RunScript("$seen = true\n"));
  // An unset global reads as nil, so this raises only if the global from the first run is still
  // there.
  EXPECT_TRUE(RunScript("raise 'state survived' if $seen\n"));
  EXPECT_EQ(Log(), "");
}

TEST_F(ScriptServerTest, ScriptRoutesTheLog) {
  const std::string file = mDir + "/debug.log";
  // Covers the forms of log: a file path with several priorities, which combine into one mask, the
  // names stdout and stderr for the standard streams, and no priority at all, which means eAll.
  ASSERT_TRUE(RunScript("log '" + file + "', :debug, :warning\nlog 'stdout', :error\nlog 'stderr'\n"));
  LogServer& log = *mCore->GetLogServer();
  EXPECT_EQ(log.GetPriorityMask(&std::cout), static_cast<unsigned>(LogServer::eError));
  EXPECT_EQ(log.GetPriorityMask(&std::cerr), static_cast<unsigned>(LogServer::eAll));
  // Streams added by a script join those already attached; the test's own stream keeps its mask.
  EXPECT_EQ(log.GetPriorityMask(&mLog), static_cast<unsigned>(LogServer::eError));

  // Detached so that the lines below do not end up on the console of the test run.
  log.RemoveStream(&std::cout);
  log.RemoveStream(&std::cerr);
  log.Debug() << "to the file\n";
  log.Normal() << "nowhere\n";
  log.Warning() << "warned\n" << std::flush;
  // The file is still open here, so this passes only if the flush on the log server reaches the
  // file stream as well.
  EXPECT_EQ(ReadFile(file), "to the file\nwarned\n");

  ASSERT_TRUE(RunScript("log_off\n"));
  EXPECT_FALSE(log.IsListening(LogServer::eAll));
}

TEST_F(ScriptServerTest, LogFileIsOpenedForAppending) {
  const std::string file = mDir + "/app.log";
  WriteFile(file, "old\n");
  ASSERT_TRUE(RunScript("log '" + file + "', :normal\n"));
  mCore->GetLogServer()->Normal() << "new\n";
  // Removing the stream closes the file, so its contents are complete when read back.
  mCore->GetLogServer()->RemoveAllStreams();
  EXPECT_EQ(ReadFile(file), "old\nnew\n");
}

TEST_F(ScriptServerTest, UnopenableLogFileIsReported) {
  // A file that cannot be opened makes log answer false instead of raising, so the script runs to
  // its end and Run succeeds.
  EXPECT_TRUE(RunScript("raise 'opened' if log('/nonexistent/dir/x.log', :all)\n"));
  EXPECT_EQ(Log(), "ERROR: (ScriptServer) cannot open log file '/nonexistent/dir/x.log'\n");
}

TEST_F(ScriptServerTest, UnreadableScriptIsReportedButAnEmptyOneRuns) {
  EXPECT_TRUE(RunScript(""));
  EXPECT_FALSE(mCore->GetScriptServer()->Run(mDir + "/missing.rb"));
  // On Linux a directory can be opened for reading and fails only when read, so a successful open
  // is not enough to call a script readable.
  EXPECT_FALSE(mCore->GetScriptServer()->Run(mDir));
  EXPECT_EQ(Log(), "ERROR: (ScriptServer) cannot read script '" + mDir + "/missing.rb'\n" +
                       "ERROR: (ScriptServer) cannot read script '" + mDir + "'\n");
}

TEST_F(ScriptServerTest, InitScriptSearchOrder) {
  ScriptServer& server = *mCore->GetScriptServer();
  // The folder below $HOME is the name given to the Kelvane constructor. The "app" argument plays
  // no part in this path, only in the places after it.
  const std::string home = mDir + "/home/.vornhal_test/init.rb";
  const std::string local = "app/init.rb";
  WriteFile(home, "new('Probe', '/from_home')\n");
  WriteFile(mDir + "/work/" + local, "new('Probe', '/from_cwd')\n");

  EXPECT_EQ(server.LocateInitScript("init.rb", "app", IS_USERLOCAL), home);
  // IS_COMMON leaves out the user's folder although a script exists there. The result stays
  // relative to the working directory.
  EXPECT_EQ(server.LocateInitScript("init.rb", "app", IS_COMMON), local);
  ASSERT_TRUE(server.RunInitScript("init.rb", "app", IS_USERLOCAL));
  EXPECT_TRUE(mCore->Get("/from_home"));
  EXPECT_FALSE(mCore->Get("/from_cwd"));

  // An empty HOME has to count like an unset one; otherwise the search would look for the user's
  // folder directly under the file system root.
  setenv("HOME", "", 1);
  EXPECT_EQ(server.LocateInitScript("init.rb", "app", IS_USERLOCAL), local);
  unsetenv("HOME");
  EXPECT_EQ(server.LocateInitScript("init.rb", "app", IS_USERLOCAL), local);
  ASSERT_TRUE(server.RunInitScript("init.rb", "app", IS_USERLOCAL));
  EXPECT_TRUE(mCore->Get("/from_cwd"));
}

TEST_F(ScriptServerTest, InitScriptBesideTheProgramIsTheLastResort) {
  ScriptServer& server = *mCore->GetScriptServer();
  // The program's folder is shared by all processes that run this test binary, so the process id
  // keeps their scripts apart.
  const std::string rel = "kelvane_test_scripts_" + std::to_string(getpid());
  const std::string beside = ProgramDirectory() + "/" + rel + "/init.rb";
  WriteFile(beside, "new('Probe', '/from_program')\n");
  EXPECT_EQ(server.LocateInitScript("init.rb", rel, IS_USERLOCAL), beside);
  EXPECT_TRUE(server.RunInitScript("init.rb", rel, IS_USERLOCAL));
  EXPECT_TRUE(mCore->Get("/from_program"));

  // Now both places hold a script and the working directory must win. An empty file is enough,
  // since it is only located and not run.
  WriteFile(mDir + "/work/" + rel + "/init.rb", "");
  EXPECT_EQ(server.LocateInitScript("init.rb", rel, IS_COMMON), rel + "/init.rb");

  // This folder lies outside the scratch directory, so TearDown does not remove it.
  std::remove(beside.c_str());
  rmdir((ProgramDirectory() + "/" + rel).c_str());
}

TEST_F(ScriptServerTest, InstalledScriptIsFoundAfterEveryOtherPlace) {
  ScriptServer& server = *mCore->GetScriptServer();
  const std::string installed = mDir + "/share/test";
  WriteFile(installed + "/init.rb", "");
  const struct {
    std::string dir;  // as given to SetInstalledDirectory
    std::string found;
  } cases[] = {
      {installed, installed + "/init.rb"},
      {"", ""},
  };
  for (const auto& c : cases) {
    server.SetInstalledDirectory(c.dir);
    EXPECT_EQ(server.LocateInitScript("init.rb", "app", IS_USERLOCAL), c.found) << c.dir;
  }
  // Relative to the program's folder: wherever the installation was moved.
  const std::string rel = "kelvane_test_installed_" + std::to_string(getpid());
  WriteFile(ProgramDirectory() + "/" + rel + "/init.rb", "");
  server.SetInstalledDirectory(rel);
  EXPECT_EQ(server.LocateInitScript("init.rb", "app", IS_USERLOCAL),
            ProgramDirectory() + "/" + rel + "/init.rb");
  // Any of the other places comes first.
  WriteFile(mDir + "/work/app/init.rb", "");
  EXPECT_EQ(server.LocateInitScript("init.rb", "app", IS_USERLOCAL), "app/init.rb");
  std::remove((ProgramDirectory() + "/" + rel + "/init.rb").c_str());
  rmdir((ProgramDirectory() + "/" + rel).c_str());
}

TEST_F(ScriptServerTest, MissingInitScriptNamesEveryPlaceTried) {
  // None of these places exists, so the message lists them all, in the order of the search. It
  // adds the working directory because the second path is relative to it.
  EXPECT_FALSE(mCore->GetScriptServer()->RunInitScript("none.rb", "app/strikel", IS_USERLOCAL));
  EXPECT_EQ(Log(), "ERROR: (ScriptServer) cannot find init script 'none.rb'; tried '" + mDir +
                       "/home/.vornhal_test/none.rb', 'app/strikel/none.rb', '" + ProgramDirectory() +
                       "/app/strikel/none.rb' (working directory '" + mDir + "/work')\n");

  mLog.str("");
  // A relative installed directory is joined to the program's folder with its ".." left in place.
  // IS_COMMON drops the user's folder from the list, and an empty subfolder adds no slash:
  // 'none.rb', not '/none.rb'.
  mCore->GetScriptServer()->SetInstalledDirectory("../share/test");
  EXPECT_FALSE(mCore->GetScriptServer()->RunInitScript("none.rb", "", IS_COMMON));
  EXPECT_EQ(Log(), "ERROR: (ScriptServer) cannot find init script 'none.rb'; tried 'none.rb', '" +
                       ProgramDirectory() + "/none.rb', '" + ProgramDirectory() +
                       "/../share/test/none.rb' (working directory '" + mDir + "/work')\n");
}

TEST_F(ScriptServerTest, ADirectoryIsNotAnInitScript) {
  // MakeDirs creates the last component as well, so init.rb itself becomes a directory. The search
  // must not accept a name merely because it exists.
  MakeDirs(mDir + "/work/app/init.rb");
  EXPECT_EQ(mCore->GetScriptServer()->LocateInitScript("init.rb", "app", IS_COMMON), "");
}

}  // namespace
}  // namespace kelvane
