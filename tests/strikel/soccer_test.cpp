/*
 * Drives the agent's behaviours in a test scene and compares the frames they write, byte for byte,
 * with expected text. The first tests call single actions such as Kick and Drive, the later ones
 * go through Think or Handle, where the turn decides what is sent. Reading the output consumes it,
 * so a check sees just the frames written since the previous read; the log taken from the scene is
 * checked alongside. The last tests take nodes out of the tree or leave them out, to pin what is
 * logged when a link is absent.
 */
#include "soccer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>

#include "behavior.h"
#include "kelvane/logserver.h"
#include "support/scene.h"

namespace {

using strikel_test::Scene;
using tesk::Vector3f;
using Frames = std::vector<std::string>;

// Sends whatever its test sets up, so that the sensation sequence can be
// followed without the decision behaviour.
class ProbeSoccer : public Soccer {
 public:
  // Leaves one recognisable frame per call, so a turn's output shows whether the decision step
  // ran; the counter confirms it independently.
  void Behave() override {
    ++behaveCalls;
    Say("probe");
  }
  int behaveCalls = 0;
};

class SoccerTest : public ::testing::Test {
 protected:
  Frames Sent() { return strikel_test::ReadFrames(scene_.out().read); }
  Scene scene_;
};

TEST_F(SoccerTest, CommandBodiesAreByteExact) {
  KickNRun& b = scene_.behavior();
  b.CreateAgent();
  b.InitAgent();
  b.Beam(Vector3f(-8, 0, 0));
  b.Say("hello");
  b.Kick(30, 100);
  b.Drive(Vector3f(100, -20.5f, 0));
  // The spacing is part of the expectation: beam and drive put two blanks before the third number,
  // and beam alone ends in a newline.
  EXPECT_EQ(Sent(), (Frames{"A(create)", "A(init (unum 7) (teamname Vantrel))", "A(beam  -8 0  0)\n",
                            "A(say hello)", "A(kick 30 100)", "A(drive 100 -20.5  0)"}));
}

TEST_F(SoccerTest, NumbersAreWrittenAsADefaultStreamWritesThem) {
  struct Case {
    float value;
    const char* text;
  };
  // A default stream keeps six significant digits: 123456 fits and stays plain, while 1234567
  // needs seven and turns into 1.23457e+06.
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.5f, "1.5"},
      {100.0f, "100"},
      {1e6f, "1e+06"},
      {123456.0f, "123456"},
      {1234567.0f, "1.23457e+06"},
      {0.0001f, "0.0001"},
      {0.00001f, "1e-05"},
      {-52.5f, "-52.5"},
      {0.1f, "0.1"},
      {1.0f / 3, "0.333333"},
      // Ties at the seventh digit round to even; a carry can change the form.
      {999999.5f, "1e+06"},
      {999999.0f, "999999"},
      {100000.5f, "100000"},
      {100001.5f, "100002"},
      {1234565.0f, "1.23456e+06"},
      {1234575.0f, "1.23458e+06"},
      {0.5f, "0.5"},
      {-2.5f, "-2.5"},
      {9.9999997e-05f, "0.0001"},
      {0.000123456789f, "0.000123457"},
      {-1e-05f, "-1e-05"},
      // Denormals and the extremes of the range.
      {1.4e-45f, "1.4013e-45"},
      {1.17549435e-38f, "1.17549e-38"},
      {-3.40282347e+38f, "-3.40282e+38"},
      {16777216.0f, "1.67772e+07"},
  };
  for (const Case& c : cases) {
    std::ostringstream stream;
    stream << c.value;
    // Stops at a row that disagrees with the stream, so a wrong table entry is not mistaken for a
    // formatting error in Kick.
    ASSERT_EQ(stream.str(), c.text) << "the table itself must match the stream";
    // Kick rather than Drive, because a drive equal to the last one sends nothing and the leading
    // 0 row would produce no frame.
    scene_.behavior().Kick(c.value, 1);
    EXPECT_EQ(Sent(), Frames{std::string("A(kick ") + c.text + " 1)"});
  }

  // And floats of every magnitude, sign and bit pattern.
  uint32_t state = 2024;
  // The generator walks through 32-bit states without repeating one in 4000 steps, so successive
  // drives differ and each finite value must yield a frame. The fixed seed makes a failure
  // reproducible.
  for (int i = 0; i < 4000; ++i) {
    state = state * 1664525u + 1013904223u;
    float value = 0;
    std::memcpy(&value, &state, sizeof value);
    // Bit patterns with all exponent bits set are NaN or infinity, which Drive refuses to send.
    if (!std::isfinite(value)) continue;
    std::ostringstream expected;
    expected << "A(drive " << value << " " << -value << "  " << value / 3 << ")";
    scene_.behavior().Drive(Vector3f(value, -value, value / 3));
    ASSERT_EQ(Sent(), Frames{expected.str()});
  }
}

TEST_F(SoccerTest, InitWithAnEmptyTeamName) {
  scene_.behavior().SetTeamName("");
  scene_.behavior().InitAgent();
  EXPECT_EQ(Sent(), Frames{"A(init (unum 7) (teamname ))"});
}

TEST_F(SoccerTest, DriveIsNotRepeated) {
  KickNRun& b = scene_.behavior();
  b.Drive(Vector3f(0, 0, 0));  // the zero vector is the last drive before any
  EXPECT_EQ(Sent(), Frames{});
  // The drive is logged before it is compared with the last one, so even a suppressed call leaves
  // two lines.
  EXPECT_EQ(scene_.TakeLog(), "driving [0 0 0]\nnot changing drive vector\n");

  b.Drive(Vector3f(100, 0, 0));
  b.Drive(Vector3f(100, 0, 0));
  b.Drive(Vector3f(0, 0, 0));
  // Three calls give two frames: the second repeats 100 and is dropped, while the zero vector
  // differs from 100 and goes out.
  EXPECT_EQ(Sent(), (Frames{"A(drive 100 0  0)", "A(drive 0 0  0)"}));

  b.Drive(Vector3f(-0.0f, 0, 0));  // differs from 0 bit for bit
  EXPECT_EQ(Sent(), Frames{"A(drive -0 0  0)"});
}

TEST_F(SoccerTest, NonFiniteNumbersAreNeverSent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  KickNRun& b = scene_.behavior();
  b.Drive(Vector3f(nan, 0, 0));
  b.Drive(Vector3f(0, inf, 0));
  b.Kick(nan, 100);
  b.Beam(Vector3f(0, 0, -inf));
  EXPECT_EQ(Sent(), Frames{});
  // Had a NaN or infinite vector been stored as the last drive, this zero vector would differ from
  // it and be sent.
  b.Drive(Vector3f(0, 0, 0));  // the rejected drives were not recorded as sent
  EXPECT_EQ(Sent(), Frames{});
}

TEST_F(SoccerTest, DebugLinesNameEachAction) {
  KickNRun& b = scene_.behavior();
  b.CreateAgent();
  b.InitAgent();
  b.Beam(Vector3f(-16, 16, 0));
  b.Kick(20, 100);
  EXPECT_EQ(scene_.TakeLog(),
            "creating agent\nsending init command\nbeaming [-16 16 0]\n"
            "kicking Ball angle=20 power=100\n");
}

TEST(SoccerSensations, CreateAtTheFirstInitAtTheSixthBehaveFromTheSeventh) {
  Scene scene;
  boost::shared_ptr<ProbeSoccer> probe(new ProbeSoccer);
  ASSERT_TRUE(scene.AddBehavior(probe, "/sys/Probe"));

  std::vector<Frames> turns;
  for (int i = 0; i < 8; ++i) {
    probe->Think();
    // Reading after every turn keeps the frames of one sensation apart from those of the next.
    turns.push_back(strikel_test::ReadFrames(scene.out().read));
  }
  const std::vector<Frames> expected = {
      {"A(create)", "D"},
      {"D"},
      {"D"},
      {"D"},
      {"D"},
      {"A(init (unum 7) (teamname Vantrel))", "D"},
      {"A(say probe)", "D"},
      {"A(say probe)", "D"},
  };
  EXPECT_EQ(turns, expected);
  // Of eight sensations, the seventh and eighth reach Behave.
  EXPECT_EQ(probe->behaveCalls, 2);
  EXPECT_NE(scene.TakeLog().find("received sensation 7\n"), std::string::npos);
}

TEST(BehaviorReplies, InitAndThinkTimeGetOneFrameEach) {
  Scene scene;
  EXPECT_EQ(scene.Handle("D"), Frames{"I"});
  EXPECT_EQ(scene.Handle("K"), Frames{"D"});
  EXPECT_EQ(scene.TakeLog(), "(Behavior) received init message.\n(Behavior) think Time Message.\n");
}

TEST(BehaviorReplies, PlainBehaviorAnswersEverySensationWithDAlone) {
  Scene scene;
  boost::shared_ptr<Behavior> plain(new Behavior);
  plain->Construct(scene.core(), boost::shared_ptr<kelvane::Class>());
  ASSERT_TRUE(scene.core()->Install(plain, "/sys/Plain"));
  plain->Think();
  plain->Think();
  EXPECT_EQ(strikel_test::ReadFrames(scene.out().read), (Frames{"D", "D"}));
  EXPECT_EQ(scene.TakeLog(), "");
}

TEST(BehaviorLinks, MissingWorldModelIsReportedAndTheLinkStillFound) {
  Scene scene;
  // The links are looked up during Install, so the node has to be gone before the new behaviour is
  // installed.
  scene.core()->Get("/sys/WorldModel")->Unlink();
  boost::shared_ptr<Behavior> late(new Behavior);
  late->Construct(scene.core(), boost::shared_ptr<kelvane::Class>());
  // Drops earlier log lines, so the comparison below sees just what Install reports.
  scene.TakeLog();
  ASSERT_TRUE(scene.core()->Install(late, "/sys/Late"));
  EXPECT_EQ(scene.TakeLog(), "ERROR: (Behavior) cannot find WorldModel\n");
  late->ProcessInitMessage();  // the link was found
  EXPECT_EQ(strikel_test::ReadFrames(scene.out().read), Frames{"I"});
}

TEST(BehaviorLinks, HandlerWithoutLinkLogsInsteadOfCrashing) {
  kelvane::Kelvane root(".vornhal-test");
  std::ostringstream log;
  root.GetCore()->GetLogServer()->AddStream(&log, kelvane::LogServer::eError);
  boost::shared_ptr<KickNRun> lonely(new KickNRun);
  lonely->Construct(root.GetCore(), boost::shared_ptr<kelvane::Class>());
  ASSERT_TRUE(root.GetCore()->Install(lonely, "/sys/Behavior"));
  lonely->ProcessThinkTimeMessage();
  // Deciding starts at the seventh sensation, so fewer than seven turns would not reach the world
  // model message.
  for (int i = 0; i < 8; ++i) lonely->Think();
  root.GetCore()->GetLogServer()->flush();
  const std::string text = log.str();
  EXPECT_NE(text.find("ERROR: (Behavior) cannot find WorldModel\n"), std::string::npos);
  EXPECT_NE(text.find("ERROR: (Behavior) cannot find CommServer\n"), std::string::npos);
  EXPECT_NE(text.find("ERROR: (Behavior) no link to the server, cannot send D\n"), std::string::npos);
  EXPECT_NE(text.find("ERROR: (KickNRun) no world model, cannot decide\n"), std::string::npos);
  // The stream is declared after root and destroyed before it, so the log server must let go of it
  // first.
  root.GetCore()->GetLogServer()->RemoveStream(&log);
}

}  // namespace
