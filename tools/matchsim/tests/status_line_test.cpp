#include "status_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace matchsim {
namespace {

// A pseudo-terminal in raw mode (no "\n" → "\r\n"), so that the bytes
// written to its terminal side are read back unchanged from the other side.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    mMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (mMaster < 0 || grantpt(mMaster) != 0 || unlockpt(mMaster) != 0) return;
    const int slave = open(ptsname(mMaster), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    termios mode;
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    mTerminal = fdopen(slave, "w");
  }
  ~PseudoTerminal() {
    if (mTerminal != nullptr) std::fclose(mTerminal);
    if (mMaster >= 0) close(mMaster);
  }
  std::FILE* terminal() const { return mTerminal; }
  /// What has been written to the terminal side so far: `size` bytes are
  /// waited for, as they pass through the terminal's line discipline after a
  /// moment; fewer if nothing more comes for a long while.
  std::string Written(size_t size) {
    std::fflush(mTerminal);
    std::string text;
    char buffer[256];
    pollfd ready{mMaster, POLLIN, 0};
    while (text.size() < size && poll(&ready, 1, 10000) == 1) {
      const ssize_t n = read(mMaster, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

 private:
  int mMaster = -1;
  std::FILE* mTerminal = nullptr;
};

// The status line is redrawn in place; a line printed meanwhile takes its
// place first, so that no stale status stays in front of it; the end leaves
// the last status on a line of its own.
TEST(StatusLineTest, OnATerminalLinesGoAboveTheRedrawnStatus) {
  PseudoTerminal pty;
  if (pty.terminal() == nullptr) GTEST_SKIP() << "no pseudo-terminal here";
  StatusLine status(pty.terminal());
  ASSERT_TRUE(status.terminal());
  status.Redraw("cycle 5");
  status.Redraw("cycle 10");
  status.Print("goal\n");
  status.Print("second line\n");
  status.Redraw("cycle 15");
  status.Clear();
  status.Clear();
  status.Redraw("cycle 20");
  status.Finish();
  status.Finish();
  const std::string expected =
      "\r\033[Kcycle 5\r\033[Kcycle 10\r\033[Kgoal\nsecond line\n\r\033[Kcycle 15\r\033[K"
      "\r\033[Kcycle 20\n";
  EXPECT_EQ(pty.Written(expected.size()), expected);
}

TEST(StatusLineTest, ElsewhereOnlyWholeLinesAreWritten) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  StatusLine status(file);
  EXPECT_FALSE(status.terminal());
  status.Print("goal\n");
  status.Clear();
  status.Finish();
  std::rewind(file);
  char buffer[64] = {};
  EXPECT_EQ(std::string(buffer, std::fread(buffer, 1, sizeof buffer, file)), "goal\n");
  std::fclose(file);
}

}  // namespace
}  // namespace matchsim
