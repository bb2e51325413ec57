#include "kelvane/logserver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace kelvane {
namespace {

// Counts how often it is formatted, to show that a muted priority skips it.
struct Probe {
  int* count;
};
std::ostream& operator<<(std::ostream& os, const Probe& p) {
  std::ostream::sentry ok(os);
  if (ok) {
    ++*p.count;
    os << "probe";
  }
  return os;
}

std::string TempPath(const char* tag) {
  return ::testing::TempDir() + "kelvane_log_" + tag + "_" + std::to_string(getpid());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(LogServerTest, TextReachesOnlyStreamsWhoseMaskHoldsThePriority) {
  struct Case {
    unsigned mask;
    unsigned priority;
    bool delivered;
  };
  const Case cases[] = {
      {LogServer::eDebug, LogServer::eDebug, true},
      {LogServer::eDebug, LogServer::eError, false},
      {LogServer::eError, LogServer::eDebug, false},
      {LogServer::eDebug | LogServer::eError, LogServer::eError, true},
      {LogServer::eAll, LogServer::eWarning, true},
      {LogServer::eNone, LogServer::eNormal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " priority " << c.priority);
    std::ostringstream out;
    {
      LogServer log;
      log.AddStream(&out, c.mask);
      log.Priority(c.priority) << "line " << 7 << "\n";
      EXPECT_EQ(log.IsListening(c.priority), c.delivered);
    }
    EXPECT_EQ(out.str(), c.delivered ? "line 7\n" : "");
  }
}

TEST(LogServerTest, DebugAndErrorAreOneAndEight) {
  EXPECT_EQ(static_cast<unsigned>(LogServer::eDebug), 1u);
  EXPECT_EQ(static_cast<unsigned>(LogServer::eError), 8u);
  std::ostringstream debug;
  std::ostringstream error;
  LogServer log;
  log.AddStream(&debug, 1);
  log.AddStream(&error, 8);
  log.Debug() << "d" << std::flush;
  log.Error() << "e" << std::flush;
  EXPECT_EQ(debug.str(), "d");
  EXPECT_EQ(error.str(), "e");
}

TEST(LogServerTest, SwitchingPriorityNeverLeaksALineToTheOtherStream) {
  std::ostringstream debug;
  std::ostringstream error;
  std::ostringstream both;
  LogServer log;
  log.AddStream(&debug, LogServer::eDebug);
  log.AddStream(&error, LogServer::eError);
  log.AddStream(&both, LogServer::eDebug | LogServer::eError);
  // No flush between the writes: the switch itself must hand the text over.
  log.Debug() << "d1 ";
  log.Error() << "e1 ";
  log.Debug() << "d2 ";
  log.Normal() << "n1 ";
  log.Error() << "e2" << std::endl;
  EXPECT_EQ(debug.str(), "d1 d2 ");
  EXPECT_EQ(error.str(), "e1 e2\n");
  EXPECT_EQ(both.str(), "d1 e1 d2 e2\n");
}

TEST(LogServerTest, MutedPriorityFailsTheStreamAndSkipsFormatting) {
  std::ostringstream error;
  LogServer log;
  log.AddStream(&error, LogServer::eError);
  int formatted = 0;

  log.Debug() << Probe{&formatted} << 3.25f << "text";
  EXPECT_FALSE(log.good());
  EXPECT_EQ(formatted, 0);

  log.Error() << Probe{&formatted};
  EXPECT_TRUE(log.good());
  EXPECT_EQ(formatted, 1);
  log << std::flush;
  EXPECT_EQ(error.str(), "probe");
}

TEST(LogServerTest, WithoutStreamsEveryPriorityIsMuted) {
  LogServer log;
  for (unsigned p : {1u, 2u, 4u, 8u}) {
    EXPECT_FALSE(log.IsListening(p));
    EXPECT_FALSE(log.Priority(p).good());
  }
}

TEST(LogServerTest, FlushAndEndlDeliverWithoutASwitch) {
  std::ostringstream out;
  LogServer log;
  log.AddStream(&out, LogServer::eDebug);
  log.Debug() << "first";
  log << std::flush;
  EXPECT_EQ(out.str(), "first");
  log << " second" << std::endl;
  EXPECT_EQ(out.str(), "first second\n");
}

TEST(LogServerTest, LongTextArrivesWholeAndInOrder) {
  std::ostringstream out;
  std::string expected;
  {
    LogServer log;
    log.AddStream(&out, LogServer::eAll);
    log.Debug();
    for (int i = 0; i < 3000; ++i) {
      log << i << ' ';
      expected += std::to_string(i) + ' ';
    }
  }
  EXPECT_EQ(out.str(), expected);
}

TEST(LogServerTest, PendingTextIsDeliveredAtDestruction) {
  std::ostringstream out;
  {
    LogServer log;
    log.AddStream(&out, LogServer::eError);
    log.Error() << "last words";
  }
  EXPECT_EQ(out.str(), "last words");
}

TEST(LogServerTest, AddingAStreamTwiceReplacesItsMask) {
  std::ostringstream out;
  LogServer log;
  log.AddStream(&out, LogServer::eDebug);
  log.AddStream(&out, LogServer::eError);
  EXPECT_EQ(log.GetPriorityMask(&out), static_cast<unsigned>(LogServer::eError));
  log.Debug() << "d";
  log.Error() << "e" << std::flush;
  EXPECT_EQ(out.str(), "e");
}

TEST(LogServerTest, TextWrittenBeforeAMaskChangeKeepsItsRoute) {
  std::ostringstream out;
  LogServer log;
  log.AddStream(&out, LogServer::eDebug);
  log.Debug() << "before ";
  log.AddStream(&out, LogServer::eError);
  EXPECT_FALSE(log.good());  // debug is now muted
  log << "dropped";
  log.Error() << "after" << std::flush;
  EXPECT_EQ(out.str(), "before after");
}

TEST(LogServerTest, RemovedStreamGetsPendingTextAndNothingAfter) {
  std::ostringstream out;
  LogServer log;
  log.AddStream(&out, LogServer::eAll);
  log.Normal() << "kept";
  EXPECT_TRUE(log.RemoveStream(&out));
  EXPECT_FALSE(log.RemoveStream(&out));
  EXPECT_EQ(log.GetPriorityMask(&out), static_cast<unsigned>(LogServer::eNone));
  log.Normal() << "lost" << std::flush;
  EXPECT_EQ(out.str(), "kept");
  EXPECT_FALSE(log.good());
}

TEST(LogServerTest, RemoveAllStreamsMutesEverything) {
  std::ostringstream a;
  std::ostringstream b;
  LogServer log;
  log.AddStream(&a, LogServer::eAll);
  log.AddStream(&b, LogServer::eError);
  log.Error() << "x";
  log.RemoveAllStreams();
  log.Error() << "y" << std::flush;
  EXPECT_EQ(a.str(), "x");
  EXPECT_EQ(b.str(), "x");
  EXPECT_FALSE(log.IsListening(LogServer::eAll));
}

TEST(LogServerTest, OwnedFileStreamIsWrittenAndClosedByTheLogServer) {
  const std::string path = TempPath("owned");
  std::remove(path.c_str());
  {
    LogServer log;
    auto file = std::make_unique<std::ofstream>(path);
    const std::ostream* raw = file.get();
    log.AddStream(std::move(file), LogServer::eDebug | LogServer::eWarning);
    log.Debug() << "debug line\n";
    log.Error() << "error line\n";
    log.Warning() << "warning line\n";
    EXPECT_EQ(log.GetPriorityMask(raw), static_cast<unsigned>(LogServer::eDebug | LogServer::eWarning));
  }
  EXPECT_EQ(ReadFile(path), "debug line\nwarning line\n");

  // Removing an owned stream closes the file, so its text is on disk at once.
  {
    LogServer log;
    auto file = std::make_unique<std::ofstream>(path, std::ios::app);
    const std::ostream* raw = file.get();
    log.AddStream(std::move(file), LogServer::eAll);
    log.Normal() << "appended\n";
    EXPECT_TRUE(log.RemoveStream(raw));
    EXPECT_EQ(ReadFile(path), "debug line\nwarning line\nappended\n");
  }
  std::remove(path.c_str());
}

TEST(LogServerTest, TheLogServerCannotBeAttachedToItself) {
  LogServer log;
  log.AddStream(&log, LogServer::eAll);
  EXPECT_FALSE(log.IsListening(LogServer::eAll));
  log.Error() << "nothing happens" << std::endl;
}

}  // namespace
}  // namespace kelvane
