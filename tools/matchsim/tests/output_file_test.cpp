/*
 * Runs OutputFile on real paths and checks what is then on disk. The fixture gives each test a
 * fresh folder; a test opens a path in it, writes, ends with Commit or Abandon, and compares the
 * target's text and the folder's names with what it expects. Text for a regular file must stay out
 * of the target until Commit, while a fifo receives it directly. Refused paths and failed writes
 * must leave the folder's names and old text as they were.
 */
#include "output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace matchsim {
namespace {

namespace fs = std::filesystem;

// A missing file reads as "", just like an empty one, so the cases below can use "" for a target
// that does not exist yet.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/output_file_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // The folder's names, sorted: a temporary file left behind shows here.
  std::string Names() const {
    std::set<std::string> names;
    // The iterator promises no order, hence the set. It does not descend either: "sub/none" shows
    // up only as "sub".
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    std::string list;
    for (const std::string& name : names) list += name + " ";
    return list;
  }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(dir + "/" + name) << text;
  }

  std::string dir;
};

TEST_F(OutputFileTest, FileTakesItsNameOnlyWhenCommittedAndLinksStay) {
  struct Case {
    std::function<void()> make;  // what is there before
    std::string path;            // written
    std::string shows;           // where the text then is
    std::string before;          // its text before, "" if none
    std::string names;           // the folder's names after a commit
  };
  const Case cases[] = {
      {[] {}, "new.jsonl", "new.jsonl", "", "new.jsonl "},
      {[this] { Put("old.jsonl", "old\n"); }, "old.jsonl", "old.jsonl", "old\n", "old.jsonl "},
      {[this] { Put("target", "old\n"), fs::create_symlink("target", dir + "/link"); }, "link", "target",
       "old\n", "link target "},
      {[this] { fs::create_directory(dir + "/sub"), fs::create_symlink("sub/none", dir + "/dangling"); },
       "dangling", "sub/none", "", "dangling sub "},
  };
  for (const Case& c : cases) {
    for (const bool commit : {false, true}) {
      // The fixture's own pair runs once per test, so each of the eight rounds renews the folder
      // by hand. The make functions read dir when called and thus see the new one.
      TearDown();
      SetUp();
      c.make();
      const std::string names = Names();
      OutputFile file;
      std::string error;
      ASSERT_TRUE(file.Open(dir + "/" + c.path, &error)) << c.path << ": " << error;
      file.Write("new\n");
      // Flushing first gives the next check its force: the text has left the buffer and still must
      // not show in the target.
      ASSERT_TRUE(file.Flush(&error)) << error;
      EXPECT_EQ(ReadFile(dir + "/" + c.shows), c.before) << c.path;  // nothing changes before the end
      if (commit) {
        ASSERT_TRUE(file.Commit(&error)) << c.path << ": " << error;
      } else {
        file.Abandon();
      }
      EXPECT_EQ(ReadFile(dir + "/" + c.shows), commit ? "new\n" : c.before) << c.path << " " << commit;
      EXPECT_EQ(Names(), commit ? c.names : names) << c.path << " " << commit;
      // Path and shows differ just in the two symlink cases, so a commit that put a regular file
      // in the link's place fails here.
      EXPECT_EQ(fs::is_symlink(dir + "/" + c.path), c.path != c.shows) << c.path;
    }
  }
}

TEST_F(OutputFileTest, ReplacedFileKeepsItsPermissions) {
  Put("kept", "old\n");
  // Mode 0640 is neither the 0600 of mkstemp nor the 0644 a new file gets under the usual umask of
  // 022.
  fs::permissions(dir + "/kept", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(dir + "/kept", &error)) << error;
  file.Write("new\n");
  ASSERT_TRUE(file.Commit(&error)) << error;
  EXPECT_EQ(fs::status(dir + "/kept").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(OutputFileTest, WhatIsNeitherFileNorNameIsWrittenInPlaceAndStays) {
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  // The reader must come first: opening a fifo only for writing blocks until somebody reads.
  // Keeping it open through both rounds also preserves the unread bytes after each writer closes.
  const int reader = open((dir + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const bool commit : {false, true}) {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir + "/fifo", &error)) << error;
    file.Write("line\n");
    if (commit) {
      ASSERT_TRUE(file.Commit(&error)) << error;
    } else {
      file.Abandon();
    }
    EXPECT_TRUE(fs::is_fifo(dir + "/fifo"));
    EXPECT_EQ(Names(), "fifo ");
  }
  char got[64] = {};
  // Two rounds of the five bytes "line\n" make 10: what went into the fifo before Abandon cannot
  // be taken back.
  EXPECT_EQ(read(reader, got, sizeof got), 10);
  EXPECT_STREQ(got, "line\nline\n");
  close(reader);
}

TEST_F(OutputFileTest, PathsThatCannotBeWrittenAreRefusedWithTheReason) {
  Put("plain", "text\n");
  fs::create_directory(dir + "/folder");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir + "/folder", "Is a directory"},
      {dir + "/missing/out", "No such file or directory"},
      {dir + "/plain/out", "Not a directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(OutputFile::Check(c.path, &error));
    EXPECT_EQ(error, "cannot write " + c.path + ": " + c.reason);
    OutputFile file;
    EXPECT_FALSE(file.Open(c.path, &error));
    EXPECT_EQ(error, "cannot write " + c.path + ": " + c.reason);
  }
  // Neither a temporary file nor the folder "missing" may come from the refused attempts.
  EXPECT_EQ(Names(), "folder plain ");
}

TEST_F(OutputFileTest, WriteThatFailsLeavesTheOldFileAsItWas) {
  // A disk that fills during the match, as a limit on the file's size.
  Put("replay", "old\n");
  struct sigaction ignore = {}, before = {};
  // By default SIGXFSZ kills the process; ignored, it lets the write fail with EFBIG, which is the
  // "File too large" expected below.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit drops, to 1000 bytes; with the hard limit unchanged the process may raise
  // it again.
  const rlimit small{1000, limit.rlim_max};
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(dir + "/replay", &error)) << error;
  setrlimit(RLIMIT_FSIZE, &small);
  for (int i = 0; i < 100; ++i) file.Write(std::string(100, 'x'));
  // The 10000 bytes written are ten times the limit. The result is kept instead of asserted here,
  // since a fatal assertion would return before the process-wide limit and signal action are
  // restored.
  const bool committed = file.Commit(&error);
  setrlimit(RLIMIT_FSIZE, &limit);
  sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_FALSE(committed);
  EXPECT_EQ(error, "could not write " + dir + "/replay: File too large");
  EXPECT_EQ(ReadFile(dir + "/replay"), "old\n");
  EXPECT_EQ(Names(), "replay ");
}

}  // namespace
}  // namespace matchsim
