/*
 * Exercises LogServer as an output stream that carries one current priority and hands its text to
 * the attached streams whose mask shares a bit with it. Most cases attach string streams, select a
 * priority through calls such as Debug() or Priority(), write, and compare what arrived. Text may
 * stay pending in the server, so a sink is read only after a flush, a priority switch, a change of
 * the attached streams or the server's destruction. A muted priority shows as a stream that is not
 * good().
 */
#include "kelvane/logserver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace kelvane {
namespace {

// Counts how often it is formatted, to show that a muted priority skips it.
struct Probe {
  // A pointer, because the inserter gets the probe by const reference and often as a temporary;
  // the count has to live in the test.
  int* count;
};
std::ostream& operator<<(std::ostream& os, const Probe& p) {
  // The sentry is false on a stream that is not good, as in the standard inserters, so a muted
  // line neither counts nor writes.
  std::ostream::sentry ok(os);
  if (ok) {
    ++*p.count;
    os << "probe";
  }
  return os;
}

// The process id keeps test processes that run side by side from sharing a file, and the tag
// separates files within one process.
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
  // Delivery is a bitwise test: mask 9 (eDebug | eError) and priority 8 share bit 8, so the line
  // arrives, while mask 1 and priority 8 share nothing.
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
      // Nothing flushes the line, so the server must be destroyed before out is checked. out is
      // declared outside this scope because the server still writes to it on the way down.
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
  // The masks are bare numbers here, so the test also fails if Debug() or Error() stop using
  // exactly these bits while the enum names still agree among themselves.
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
  // No attached mask holds eNormal. This text must vanish, and the switch to Error() that follows
  // must not carry it into the error stream.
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

  // Selecting a heard priority has to clear the failed state left by Debug(); otherwise this probe
  // would be refused too and the count would stay 0.
  log.Error() << Probe{&formatted};
  EXPECT_TRUE(log.good());
  EXPECT_EQ(formatted, 1);
  log << std::flush;
  EXPECT_EQ(error.str(), "probe");
}

// Counts every call of its inserter, whether or not the stream is good.
struct CallCounter {
  int* calls;
};
std::ostream& operator<<(std::ostream& os, const CallCounter& c) {
  // There is no sentry here, so the count rises even on a failed stream. A count of 0 therefore
  // proves that the inserter was not called at all.
  ++*c.calls;
  return os;
}

// A line nobody hears must not even call the inserters of its values: that
// is what lets every line be written without a guard.
TEST(LogServerTest, UnheardLineRunsNoInserter) {
  std::ostringstream error;
  LogServer log;
  log.AddStream(&error, LogServer::eError);
  int calls = 0;
  log.Debug() << "MYPOS  :" << CallCounter{&calls} << 1.5f << std::string_view("x") << std::endl;
  // The skipping must also hold through a named reference in a later statement, and across
  // manipulators such as std::hex.
  LogServer& debug = log.Debug();
  debug << CallCounter{&calls} << std::hex << 255 << std::flush;
  EXPECT_EQ(calls, 0);
  log.Error() << CallCounter{&calls} << "\n";
  EXPECT_EQ(calls, 1);
  log << std::flush;
  EXPECT_EQ(error.str(), "\n");
}

// A heard line is the very text a plain std::ostream writes for the same
// values: floats in the default format, manipulators applied.
TEST(LogServerTest, HeardLineIsFormattedAsByAPlainStream) {
  std::ostringstream out;
  std::ostringstream plain;
  LogServer log;
  log.AddStream(&out, LogServer::eDebug);
  // The generic lambda is compiled once for LogServer and once for std::ostringstream, so the
  // inserters chosen for each static type are compared, not just those of the common base.
  auto write = [](auto& os) {
    os << "Ball:\t" << 1.5f << "\t" << -0.0f << " " << 1e6f << " " << 0.1f << " " << 1234567.0f << ' ' << 7u
       << " " << -3 << " " << std::string("s") << std::string_view("v") << std::hex << 255 << std::dec << " "
       << 255 << std::endl;
  };
  write(log.Debug());
  write(plain);
  EXPECT_EQ(out.str(), plain.str());
  // The literal catches a mistake shared by both streams. Six significant digits turn 1234567.0f
  // into 1.23457e+06, and 255 is ff only between std::hex and std::dec.
  EXPECT_EQ(out.str(), "Ball:\t1.5\t-0 1e+06 0.1 1.23457e+06 7 -3 svff 255\n");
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
  // Writing to log directly works because the priority selected by Debug() stays current after its
  // statement ends.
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
    // With their spaces the numbers 0 to 2999 make 13890 characters, so a piece lost or swapped on
    // the way through the server would show in the comparison.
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
  // The second AddStream muted debug, so this text is dropped. Had the masks been merged into 9,
  // the result would be "de".
  log.Debug() << "d";
  log.Error() << "e" << std::flush;
  EXPECT_EQ(out.str(), "e");
}

TEST(LogServerTest, TextWrittenBeforeAMaskChangeKeepsItsRoute) {
  std::ostringstream out;
  LogServer log;
  log.AddStream(&out, LogServer::eDebug);
  log.Debug() << "before ";
  // The pending text was written as debug, so it must be delivered under the old mask before the
  // new one takes effect.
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
  // A second removal finds nothing and answers false, and the mask of a stream that is not
  // attached reads as eNone.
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
    // Taken before ownership moves away, since the address is still needed as the key for
    // GetPriorityMask and, further down, RemoveStream.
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
    // The server owned this stream, so raw must not be dereferenced after this call.
    EXPECT_TRUE(log.RemoveStream(raw));
    EXPECT_EQ(ReadFile(path), "debug line\nwarning line\nappended\n");
  }
  std::remove(path.c_str());
}

TEST(LogServerTest, TheLogServerCannotBeAttachedToItself) {
  LogServer log;
  // A server attached to itself would feed its own output back without end, so AddStream has to
  // ignore the request and leave every priority muted.
  log.AddStream(&log, LogServer::eAll);
  EXPECT_FALSE(log.IsListening(LogServer::eAll));
  log.Error() << "nothing happens" << std::endl;
}

}  // namespace
}  // namespace kelvane
