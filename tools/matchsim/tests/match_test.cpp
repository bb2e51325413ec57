#include "match.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "constants.h"
#include "replay.h"
#include "report.h"

namespace matchsim {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A gzip file's text, as zcat shows it; "<unreadable>" if it is not whole.
std::string ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return "<missing>";
  std::string text;
  char buffer[65536];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  int status = Z_OK;
  gzerror(file, &status);
  gzclose(file);
  return n < 0 || status != Z_OK ? "<unreadable>" : text;  // a cut-off file is Z_BUF_ERROR
}

std::string TempDir() {
  char pattern[] = "/tmp/matchsim_test_XXXXXX";
  return mkdtemp(pattern) != nullptr ? pattern : "";
}

void ClearFakeSettings() {
  for (const char* name :
       {"FAKE_AGENT", "FAKE_AGENT_Kordane_2", "FAKE_AGENT_Vantrel_1", "FAKE_AGENT_Vantrel_2"}) {
    unsetenv(name);
  }
}

// True when this process has no child at all, running or unreaped.
bool NoChildrenLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(TeamUnumsTest, TeamsAreNumberedFromOneWithoutGaps) {
  EXPECT_EQ(TeamUnums(1), (std::vector<int>{1}));
  EXPECT_EQ(TeamUnums(2), (std::vector<int>{1, 2}));
  EXPECT_EQ(TeamUnums(11), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Matches of two fake teams of two, played in this process.
class MatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearFakeSettings();
    config.playersPerTeam = 2;
    config.commands = {{{FAKE_AGENT}, {FAKE_AGENT}}};
    config.noiseDeg = 0.0f;
    config.cycles = 300;
    config.timeoutSeconds = 2.0;
  }
  void TearDown() override { ClearFakeSettings(); }

  MatchResult Play(MatchObserver* observer = nullptr) {
    std::string out;
    Match match(config, [&out](const std::string& line) { out += line + "\n"; });
    if (observer != nullptr) match.AddObserver(observer);
    MatchResult result;
    std::string error;
    EXPECT_TRUE(match.Play(&result, &error)) << error;
    diagnostics = out;
    return result;
  }

  MatchConfig config;
  std::string diagnostics;
};

// Follows one body through the match: where it is and how it is driven,
// by cycle, from the cycle it appears.
class BodyWatcher : public MatchObserver {
 public:
  struct Sample {
    int cycle;
    tesk::Vector3f pos;
    tesk::Vector3f drive;
  };

  BodyWatcher(Side side, int unum) : mSide(side), mUnum(unum) {}
  void OnCycle(const MatchView& view) override {
    for (const Body& body : view.world.bodies()) {
      if (body.side == mSide && body.unum == mUnum)
        samples.push_back(Sample{view.referee.cycle(), body.pos, body.drive});
    }
  }
  const Sample* At(int cycle) const {
    for (const Sample& sample : samples) {
      if (sample.cycle == cycle) return &sample;
    }
    return nullptr;
  }

  std::vector<Sample> samples;

 private:
  Side mSide;
  int mUnum;
};

TEST_F(MatchTest, FakeTeamsPlayAWholeMatchWithKicksOnBothSides) {
  config.cycles = 600;
  const MatchResult result = Play();
  EXPECT_EQ(result.cycles, 600);
  EXPECT_TRUE(result.crashes.empty()) << diagnostics;
  EXPECT_GT(result.kicks[0], 0);
  EXPECT_GT(result.kicks[1], 0);
  EXPECT_EQ(result.teams[0], "Vantrel");
  EXPECT_EQ(result.teams[1], "Kordane");
  EXPECT_EQ(diagnostics, "");
  EXPECT_TRUE(NoChildrenLeft());
}

// Keeps every cycle's ball, bodies and mode, and every event.
class Recorder : public MatchObserver {
 public:
  struct Shown {
    PlayMode mode;
    tesk::Vector3f ball;
    std::vector<Body> bodies;
  };
  void OnCycle(const MatchView& view) override {
    cycles.push_back(Shown{view.referee.mode(), view.world.ball().pos, view.world.bodies()});
  }
  void OnEvent(const MatchEvent& event) override { events.push_back(event); }

  std::vector<Shown> cycles;  // by cycle
  std::vector<MatchEvent> events;
};

TEST_F(MatchTest, EventsSayWhoKickedFromWhereAndWhenTheModeChanged) {
  config.cycles = 600;
  Recorder recorder;
  const MatchResult result = Play(&recorder);
  ASSERT_EQ(recorder.cycles.size(), 601u);
  int kicks[2] = {0, 0};
  std::map<std::pair<Side, int>, int> byPlayer;
  std::vector<int> modeChanges;
  for (const MatchEvent& e : recorder.events) {
    ASSERT_LT(e.cycle, 601);
    const Recorder::Shown& shown = recorder.cycles[e.cycle];
    if (e.kind == MatchEvent::Kind::kKick) {
      // Made in the turn after cycle line C: the kicker and the ball stand
      // where that line shows them, and the ball moves in the next.
      ++kicks[SideIndex(e.side)];
      ++byPlayer[{e.side, e.unum}];
      const auto kicker = std::find_if(shown.bodies.begin(), shown.bodies.end(),
                                       [&e](const Body& b) { return b.side == e.side && b.unum == e.unum; });
      ASSERT_NE(kicker, shown.bodies.end());
      EXPECT_EQ(kicker->pos, e.kickerPos);
      EXPECT_EQ(shown.ball, e.ballPos);
      EXPECT_LE((e.ballPos - e.kickerPos).Length(), kKickDistance);
      EXPECT_NE(recorder.cycles[e.cycle + 1].ball, shown.ball);
      EXPECT_EQ(e.power, 100.0f);  // as the fake agents kick
      EXPECT_EQ(e.angleDeg, 20.0f);
    } else if (e.kind == MatchEvent::Kind::kMode) {
      EXPECT_EQ(shown.mode, e.mode);
      EXPECT_NE(recorder.cycles[e.cycle - 1].mode, e.mode);
      modeChanges.push_back(e.cycle);
    }
  }
  EXPECT_EQ(kicks[0], result.kicks[0]);
  EXPECT_EQ(kicks[1], result.kicks[1]);
  EXPECT_GT(kicks[0] + kicks[1], 0);
  ASSERT_EQ(result.kicksByPlayer.size(), 4u);
  for (const PlayerKicks& p : result.kicksByPlayer) {
    EXPECT_EQ(p.kicks, (byPlayer[{p.side, p.unum}]));
  }
  // One event for every change of mode between two cycle lines.
  std::vector<int> expected;
  for (int c = 1; c <= 600; ++c) {
    if (recorder.cycles[c].mode != recorder.cycles[c - 1].mode) expected.push_back(c);
  }
  EXPECT_EQ(modeChanges, expected);
}

TEST_F(MatchTest, SameSeedAndAgentsPlayTheSameMatch) {
  config.noiseDeg = 0.5f;
  const std::string dir = TempDir();
  std::string replays[2];
  std::string results[2];
  for (int i = 0; i < 2; ++i) {
    config.linkRing = i == 0;  // the ring, where the kernel has it, changes nothing
    const std::string path = dir + "/replay" + std::to_string(i);
    const int players = static_cast<int>(TeamUnums(config.playersPerTeam).size());
    ReplayWriter replay(path, MatchStart{config.teamNames, {{players, players}}});
    ASSERT_TRUE(replay.ok());
    const MatchResult result = Play(&replay);
    ASSERT_TRUE(replay.Finish(result));
    replays[i] = ReadFile(path);
    results[i] = ResultJson(result);
    unlink(path.c_str());
  }
  rmdir(dir.c_str());
  EXPECT_EQ(replays[0], replays[1]);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_GT(replays[0].size(), 10000u);
}

TEST_F(MatchTest, ReplayHeaderNamesTheTeamsAndHowManyAgentsEachStarted) {
  // A replay cut short before its result line still says who played.
  config.cycles = 3;
  const std::pair<int, std::string> cases[] = {{2, "[2,2]"}, {13, "[11,11]"}};
  for (const auto& [players, started] : cases) {
    config.playersPerTeam = players;
    std::string text;
    ReplayWriter writer([&text](const std::string& line) { text += line; });
    Play(&writer);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "{\"replay\":\"matchsim\",\"field\":[105,68],\"goal\":[7.32,2.44],\"cycle_seconds\":0.1,"
              "\"agent_radius\":0.22,\"ball_radius\":0.111,\"teams\":[\"Vantrel\",\"Kordane\"],\"players\":" +
                  started + "}\n");
  }
}

TEST_F(MatchTest, SeedsVaryMatchesUnderTheDefaultNoiseAndNotWithout) {
  // Regression: --seed changed nothing unless --noise was given.
  auto replay = [this](float noise, std::uint64_t seed) {
    std::string text;
    ReplayWriter writer([&text](const std::string& line) { text += line; });
    config.noiseDeg = noise;
    config.seed = seed;
    Play(&writer);
    return text;
  };
  EXPECT_EQ(MatchConfig().noiseDeg, kDefaultNoiseDeg);
  EXPECT_GT(kDefaultNoiseDeg, 0.0f);
  EXPECT_NE(replay(kDefaultNoiseDeg, 1), replay(kDefaultNoiseDeg, 2));
  EXPECT_EQ(replay(0.0f, 1), replay(0.0f, 2));
}

TEST_F(MatchTest, MisbehavingAgentIsOutItsBodyStandsStillAndTheMatchGoesOn) {
  struct Case {
    const char* mode;
    const char* reason;
    int cycle;  // of the turn it failed in; its 40th sensation goes out at cycle 39
  };
  const Case cases[] = {
      {"die@40", "exited with status 3", 39},
      // Somebody else's kill, as against matchsim's own (regression: that
      // was reported as "killed by signal 9" too).
      {"kill@40", "died of signal 9 (Killed)", 39},
      {"close4@40", "closed descriptor 4 but kept running, so matchsim killed it", 39},
      {"close3@40", "closed descriptor 3 but kept running, so matchsim killed it", 40},
      {"hang@40", "gave no \"D\" within 0.5 s (--timeout)", 39},
      {"garbage@40", "sent a frame longer than 65536 bytes", 39},
      {"flood@40", "sent more than 256 commands in one turn", 39},
  };
  config.timeoutSeconds = 0.5;
  config.cycles = 100;
  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "through the ring" : "a write and a read an agent");
    config.linkRing = ring;
    for (const Case& c : cases) {
      setenv("FAKE_AGENT_Kordane_2", c.mode, 1);
      BodyWatcher watcher(Side::kRight, 2);
      const MatchResult result = Play(&watcher);
      EXPECT_EQ(result.cycles, 100) << c.mode;
      ASSERT_EQ(result.crashes.size(), 1u) << c.mode << diagnostics;
      const Crash& crash = result.crashes[0];
      EXPECT_EQ(crash.team, "Kordane");
      EXPECT_EQ(crash.side, Side::kRight);
      EXPECT_EQ(crash.unum, 2);
      EXPECT_EQ(crash.cycle, c.cycle) << c.mode;
      EXPECT_EQ(crash.reason, c.reason);
      EXPECT_EQ(diagnostics, "matchsim: Kordane 2 out at cycle " + std::to_string(c.cycle) + ": " + c.reason +
                                 "; its body stands still\n");
      // Halted in the turn of its crash, it stays where the next step left it
      // (until someone runs into it).
      const BodyWatcher::Sample* first = watcher.At(c.cycle + 1);
      ASSERT_NE(first, nullptr);
      for (int cycle = c.cycle + 1; cycle <= c.cycle + 3; ++cycle) {
        const BodyWatcher::Sample* sample = watcher.At(cycle);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->pos, first->pos) << c.mode << " cycle " << cycle;
        EXPECT_EQ(sample->drive, tesk::Vector3f(0, 0, 0));
      }
      EXPECT_TRUE(NoChildrenLeft()) << c.mode;
    }
  }
}

TEST_F(MatchTest, AgentThatStopsReadingCostsOnlyItsOwnPlace) {
  // Regression: writing to it used up the turn's time, and the agents after
  // it in the turn were out for not answering in time.
  setenv("FAKE_AGENT_Vantrel_1", "deaf@10", 1);
  config.timeoutSeconds = 0.5;
  for (const bool ring : {true, false}) {
    config.linkRing = ring;
    const MatchResult result = Play();
    EXPECT_EQ(result.cycles, 300);
    ASSERT_EQ(result.crashes.size(), 1u) << diagnostics;
    EXPECT_EQ(result.crashes[0].unum, 1);
    EXPECT_EQ(result.crashes[0].side, Side::kLeft);
    EXPECT_EQ(result.crashes[0].reason, "does not read its input");
    EXPECT_TRUE(NoChildrenLeft());
  }
}

TEST_F(MatchTest, AgentComeToLateIsNotCutOffInTheMiddleOfItsAnswer) {
  // While the first agent is waited for to the end, the second fills its
  // pipe with a long answer and waits to be read; once read, it has its
  // time again to finish.
  setenv("FAKE_AGENT_Vantrel_1", "hang@10", 1);
  setenv("FAKE_AGENT_Vantrel_2", "verbose@10", 1);
  config.timeoutSeconds = 1.0;
  config.cycles = 30;
  for (const bool ring : {true, false}) {
    config.linkRing = ring;
    const MatchResult result = Play();
    ASSERT_EQ(result.crashes.size(), 1u) << diagnostics;
    EXPECT_EQ(result.crashes[0].unum, 1);
  }
}

TEST_F(MatchTest, FramesSentBeforeTheirSensationAreRemarkedOnOnce) {
  // One "D" too many at start-up, and every answer after it is a cycle late.
  setenv("FAKE_AGENT_Vantrel_2", "lag", 1);
  Play();
  EXPECT_EQ(
      diagnostics,
      "matchsim: Vantrel 2 at cycle 0: sent frames after its \"I\" and before this cycle's sensation: they "
      "count toward its answer to it, so it may answer a cycle late\n");
}

TEST_F(MatchTest, DriveAtTheFloatLimitIsCutToTheMostAndMoves) {
  // Regression: its length overflowed, and the body never moved.
  setenv("FAKE_AGENT_Vantrel_1", "rocket@10", 1);
  config.cycles = 20;
  BodyWatcher watcher(Side::kLeft, 1);
  Play(&watcher);
  const BodyWatcher::Sample* first = watcher.At(10);
  const BodyWatcher::Sample* last = watcher.At(20);
  ASSERT_TRUE(first != nullptr && last != nullptr);
  EXPECT_EQ(last->drive, tesk::Vector3f(100, 0, 0));
  // Driven from the turn of cycle 9 on: 0.2 m to cycle 10, then 0.3 m a cycle.
  EXPECT_NEAR(last->pos.x() - first->pos.x(), 3.0f, 0.01f);
}

TEST_F(MatchTest, LogKeepsItsLimitAndSaysSo) {
  setenv("FAKE_AGENT_Vantrel_1", "shout@3", 1);
  config.cycles = 30;
  config.logLimitBytes = 100000;
  config.logDir = TempDir();
  Play();
  const std::string log = ReadGzip(config.logDir + "/Vantrel_1.log.gz");
  const std::string note =
      "\n[matchsim: the log ends here: it has reached its limit of 0.1 MB (--log-limit), and the rest of the "
      "agent's output is dropped]\n";
  EXPECT_EQ(log.size(), 100000 + note.size());
  EXPECT_EQ(log.substr(100000), note);
  // Said once, at the cycle whose turn drained the byte too many.
  const std::string remark =
      ": its log has reached its limit (--log-limit); the rest of its output is dropped\n";
  EXPECT_EQ(diagnostics.rfind("matchsim: Vantrel 1 at cycle ", 0), 0u) << diagnostics;
  EXPECT_EQ(diagnostics.find('\n'), diagnostics.size() - 1) << diagnostics;
  EXPECT_EQ(diagnostics.substr(diagnostics.size() - std::min(diagnostics.size(), remark.size())), remark);
  std::system(("rm -rf '" + config.logDir + "'").c_str());
}

TEST_F(MatchTest, LogThatCannotBeWrittenIsReported) {
  config.cycles = 30;
  config.logDir = TempDir();
  const std::string path = config.logDir + "/Vantrel_1.log.gz";
  ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
  Play();
  EXPECT_EQ(diagnostics.rfind("matchsim: cannot write " + path + ": No space left on device; the ", 0), 0u)
      << diagnostics;
  EXPECT_NE(diagnostics.find(" Vantrel 1's log is lost\n"), std::string::npos) << diagnostics;
  std::system(("rm -rf '" + config.logDir + "'").c_str());
}

TEST_F(MatchTest, AgentSendingWhatNobodyUnderstandsIsToldButPlaysOn) {
  setenv("FAKE_AGENT_Vantrel_1", "babble@10", 1);
  const MatchResult result = Play();
  EXPECT_TRUE(result.crashes.empty());
  std::string expected;
  for (int cycle = 9; cycle < 14; ++cycle) {
    const std::string prefix =
        "matchsim: Vantrel 1 at cycle " + std::to_string(cycle) + ": cannot understand ";
    expected += prefix + "\"A(fly away)\": unknown command fly\n";
    expected += prefix + "\"xyz\": not a command: expected A(...)\n";
  }
  expected += "matchsim: Vantrel 1: further complaints are not shown\n";
  EXPECT_EQ(diagnostics, expected);
}

TEST_F(MatchTest, TeamsPlayOnTheirSidesUnderTheirNamesWhoeverInitialisesFirst) {
  // Regression: the first team name an init carried used to take the left
  // side, so a left team that never initialised swapped the teams.
  setenv("FAKE_AGENT_Vantrel_1", "die@1", 1);
  setenv("FAKE_AGENT_Vantrel_2", "die@1", 1);
  config.cycles = 30;
  config.logDir = TempDir();
  BodyWatcher watcher(Side::kRight, 2);
  const MatchResult result = Play(&watcher);
  ASSERT_EQ(result.crashes.size(), 2u);
  EXPECT_EQ(result.crashes[0].side, Side::kLeft);
  EXPECT_EQ(result.teams[0], "Vantrel");
  EXPECT_EQ(result.teams[1], "Kordane");
  EXPECT_FALSE(watcher.samples.empty());  // Kordane's 2 plays on the right
  // ... and its team mate is seen under its team's name.
  const std::string log = ReadGzip(config.logDir + "/Kordane_2.log.gz");
  EXPECT_NE(log.find("(unum 2) (team right))(Vision"), std::string::npos) << log.substr(0, 2000);
  EXPECT_NE(log.find("(Player (team Kordane) (id 1) (pol "), std::string::npos);
  std::system(("rm -rf '" + config.logDir + "'").c_str());
}

TEST_F(MatchTest, AgentThatInitialisesWronglyIsOutAndItsBodyNeverJoins) {
  const std::pair<const char*, const char*> cases[] = {
      // Regression: the name replaced the team's name, for everybody.
      {"stranger", "sent init for the team \"Stranger\", but it plays for Vantrel"},
      // Regression: the player stayed off the field, counted nowhere.
      {"nocreate", "sent init before create"},
      // Reports name players by the number they were started with.
      {"renumber", "sent init with uniform number 11, but it plays as number 2"},
  };
  config.cycles = 30;
  for (const auto& [mode, reason] : cases) {
    setenv("FAKE_AGENT_Vantrel_2", mode, 1);
    BodyWatcher watcher(Side::kLeft, 2);
    const MatchResult result = Play(&watcher);
    ASSERT_EQ(result.crashes.size(), 1u) << mode << diagnostics;
    EXPECT_EQ(result.crashes[0].unum, 2);
    EXPECT_EQ(result.crashes[0].cycle, 5);  // the sixth sensation
    EXPECT_EQ(result.crashes[0].reason, reason);
    EXPECT_TRUE(watcher.samples.empty()) << mode;
    EXPECT_EQ(result.teams[0], "Vantrel");
    EXPECT_EQ(result.teams[1], "Kordane");
  }
}

TEST_F(MatchTest, AgentThatCannotBeStartedStopsTheMatchBeforeItBegins) {
  config.commands[1] = {"/nonexistent/agent"};
  Match match(config, [](const std::string&) {});
  MatchResult result;
  std::string error;
  EXPECT_FALSE(match.Play(&result, &error));
  EXPECT_EQ(error, "cannot run /nonexistent/agent: No such file or directory");
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(MatchTest, AgentThatEndsAtStartSaysWhyAndATeamOfThemIsNoMatch) {
  const std::string logs = TempDir();
  ASSERT_FALSE(logs.empty());
  config.logDir = logs;
  // Number 1 of the left team ends at once with a few lines of output; the
  // rest is the fake agent. Started as sh -c SCRIPT agent --teamname T --unum K.
  const std::string failing =
      "printf 'starting\\n\\nTraceback:\\r\\n  line 1\\nError: no such file\\n'; exit 2";
  const std::string someFail = "[ \"$4\" = 1 ] && { " + failing + "; }; exec " + FAKE_AGENT + " \"$@\"";
  config.commands[0] = {"/bin/sh", "-c", someFail, "agent"};
  const MatchResult played = Play();
  EXPECT_EQ(played.cycles, config.cycles);
  ASSERT_EQ(played.crashes.size(), 1u) << diagnostics;
  EXPECT_EQ(played.crashes[0].reason, "exited with status 2");
  EXPECT_EQ(diagnostics,
            "matchsim: Vantrel 1 out at cycle 0: exited with status 2; its body stands still\n"
            "matchsim: Vantrel 1's last output: Traceback: /   line 1 / Error: no such file\n");

  // With no agent of a team left there is no match, and nothing of it.
  std::filesystem::remove_all(logs);
  std::filesystem::create_directory(logs);
  config.commands[1] = {"/bin/sh", "-c", failing, "agent"};
  std::string out;
  Match match(config, [&out](const std::string& line) { out += line + "\n"; });
  MatchResult result;
  std::string error;
  EXPECT_FALSE(match.Play(&result, &error));
  EXPECT_EQ(
      error,
      "every agent of Kordane failed before its first answer, so the match is not played (Kordane 1: exited "
      "with status 2; its last output: Error: no such file)");
  EXPECT_NE(out.find("matchsim: Kordane 2's last output: Traceback: /   line 1 / Error: no such file\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(std::filesystem::is_empty(logs));
  EXPECT_TRUE(NoChildrenLeft());
  std::filesystem::remove_all(logs);
}

// The matchsim program itself, run in a scratch folder.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearFakeSettings();
    dir = TempDir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::system(("rm -rf '" + dir + "'").c_str());
    ClearFakeSettings();
  }

  // Starts matchsim with `args` in the scratch folder.
  pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {MATCHSIM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    const std::string out = dir + "/stdout";
    const std::string err = dir + "/stderr";
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGHUP, SIG_DFL);  // as from a terminal, even under nohup
      if (chdir(dir.c_str()) != 0) _exit(126);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  // Waits for it and returns its exit status (or 128 + the killing signal).
  static int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  int Run(const std::vector<std::string>& args) { return Wait(Start(args)); }
  // Starts a long match and returns once it is under way: every agent has
  // answered and the replay, still under its temporary name, has grown past
  // its first buffer.
  pid_t StartLongMatch(bool logs = false) {
    std::vector<std::string> args = FakeMatch(1000000);
    for (const char* a : {"--replay", "replay.jsonl"}) args.push_back(a);
    if (logs) {
      args.insert(args.end(), {"--logs", "logs"});
    } else {
      args.push_back("--quiet");
    }
    unlink((dir + "/replay.jsonl").c_str());
    const pid_t pid = Start(args);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (TemporaryReplaySize() < 16384 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid;
  }
  // The size of the replay being written, 0 before it is.
  std::uintmax_t TemporaryReplaySize() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().filename().string().rfind(".replay.jsonl.tmp-", 0) == 0) {
        std::error_code ignored;
        return std::filesystem::file_size(entry.path(), ignored);
      }
    }
    return 0;
  }
  std::vector<std::string> FakeMatch(int cycles) {
    return {"--players",    "2",        "--cycles",      std::to_string(cycles),
            "--left-agent", FAKE_AGENT, "--right-agent", FAKE_AGENT};
  }
  // What the scratch folder holds besides matchsim's output, sorted, with a
  // '/' after folders.
  std::string Listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      const std::string name = entry.path().string().substr(dir.size() + 1);
      if (name != "stdout" && name != "stderr") names.insert(name + (entry.is_directory() ? "/" : ""));
    }
    std::string listing;
    for (const std::string& name : names) listing += name + " ";
    return listing;
  }
  // A device node like `device` (/dev/null, /dev/full) in the scratch
  // folder, where this process may make one (as root); else `device`
  // itself, which a matchsim that may not make one may not remove either.
  std::string DeviceLike(const char* device, const char* name) const {
    struct stat st;
    const std::string path = dir + "/" + name;
    if (stat(device, &st) == 0 && mknod(path.c_str(), S_IFCHR | 0666, st.st_rdev) == 0) return path;
    return device;
  }
  std::string Out() const { return ReadFile(dir + "/stdout"); }
  std::string Err() const { return ReadFile(dir + "/stderr"); }

  std::string dir;
};

TEST_F(ProgramTest, PlaysAndReportsTheSameMatchTwiceByteForByte) {
  std::vector<std::string> args = FakeMatch(300);
  for (const char* a : {"--quiet", "--json", "--noise", "0.3", "--seed", "42", "--replay", "replay.jsonl",
                        "--svg", "match.svg", "--html", "match.html"}) {
    args.push_back(a);
  }
  std::string outs[2], replays[2], pictures[2], pages[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Run(args), 0) << Err();
    outs[i] = Out();
    replays[i] = ReadFile(dir + "/replay.jsonl");
    pictures[i] = ReadFile(dir + "/match.svg");
    pages[i] = ReadFile(dir + "/match.html");
  }
  EXPECT_EQ(outs[0], outs[1]);
  EXPECT_EQ(replays[0], replays[1]);
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_EQ(pages[0], pages[1]);
  // The page holds the replay (which has no '<' to escape).
  EXPECT_NE(pages[0].find("id=\"match-data\">" + replays[0] + "</script>"), std::string::npos);
  EXPECT_EQ(Err(), "");

  // A summary line, then the JSON line.
  std::istringstream lines(outs[0]);
  std::string summary, json, extra;
  std::getline(lines, summary);
  std::getline(lines, json);
  EXPECT_FALSE(std::getline(lines, extra));
  EXPECT_EQ(summary.rfind("Vantrel ", 0), 0u) << summary;
  EXPECT_NE(summary.find(" Kordane after 300 cycles (30 s); kicks "), std::string::npos) << summary;
  EXPECT_EQ(json.rfind("{\"teams\":[\"Vantrel\",\"Kordane\"],\"score\":[", 0), 0u) << json;
  EXPECT_NE(json.find(",\"cycles\":300,\"kicks\":["), std::string::npos) << json;
  EXPECT_NE(json.find(",\"crashed\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find(",\"seed\":42,"), std::string::npos) << json;

  // Header, cycles 0 to 300, result; the event lines beside them (their
  // meaning is MatchTest's affair).
  std::istringstream replay(replays[0]);
  std::string line;
  std::vector<std::string> replayLines;
  int events = 0;
  while (std::getline(replay, line)) {
    if (line.rfind("{\"event\":", 0) == 0) {
      ++events;
    } else {
      replayLines.push_back(line);
    }
  }
  EXPECT_GT(events, 0);
  ASSERT_EQ(replayLines.size(), 303u);
  EXPECT_EQ(replayLines[0].rfind("{\"replay\":\"matchsim\",\"field\":[105,68],", 0), 0u);
  EXPECT_EQ(replayLines[1].rfind("{\"cycle\":0,\"time\":0,\"mode\":\"BeforeKickOff\",\"score\":[0,0],", 0),
            0u);
  EXPECT_EQ(replayLines[301].rfind("{\"cycle\":300,\"time\":30,\"mode\":\"GameOver\",", 0), 0u);
  EXPECT_EQ(replayLines[302], "{\"result\":" + json + "}");

  EXPECT_EQ(pictures[0].rfind("<?xml", 0), 0u);
  EXPECT_NE(pictures[0].find("<polyline"), std::string::npos);
  EXPECT_NE(pictures[0].find("</svg>\n"), std::string::npos);
}

TEST_F(ProgramTest, WritesOneLogPerAgentAndTheProgress) {
  std::vector<std::string> args = FakeMatch(100);
  args.push_back("--logs");
  args.push_back("logs");
  ASSERT_EQ(Run(args), 0) << Err();
  for (const char* name : {"Vantrel_1", "Vantrel_2", "Kordane_1", "Kordane_2"}) {
    const std::string log = ReadGzip(dir + "/logs/" + name + ".log.gz");
    EXPECT_NE(log.find("fake agent "), std::string::npos) << name;
    EXPECT_NE(log.find("end of input"), std::string::npos) << name;
  }
  // Not on a terminal: a progress line every 500 cycles and at the end.
  const std::string err = Err();
  EXPECT_EQ(err.rfind("matchsim: 2 against 2, agent logs in logs/\ncycle 100/100  GameOver  Vantrel ", 0), 0u)
      << err;
}

TEST_F(ProgramTest, DefaultLogFolderIsFreshEachTime) {
  ASSERT_EQ(Run(FakeMatch(10)), 0) << Err();
  ASSERT_EQ(Run(FakeMatch(10)), 0) << Err();
  const int folders = std::system(("test $(ls '" + dir + "/runs/matchsim-logs' | wc -l) -eq 2").c_str());
  EXPECT_EQ(folders, 0);
}

TEST_F(ProgramTest, SigtermEndsTheWaitForTheFirstAnswers) {
  // Regression: after a stop, the other agents were still waited for until
  // --start-timeout and then reported as too slow to start.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t pid = Start({"--players", "2", "--quiet", "--start-timeout", "3", "--left-agent",
                           "sh -c 'exec sleep 60'", "--right-agent", "sh -c 'exec sleep 60'"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 128 + SIGTERM);
  EXPECT_EQ(Out().rfind("interrupted: Vantrel 0 : 0 Kordane after 0 cycles", 0), 0u) << Out();
  EXPECT_EQ(Err().find("--start-timeout"), std::string::npos) << Err();
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(ProgramTest, CtrlCSigtermAndSighupEndTheMatchAndEveryAgent) {
  // Orphaned agents would come to this process, so none can hide.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // Regression: SIGHUP (a closed terminal) ended matchsim on the spot, the
  // replay cut mid-line, the logs truncated.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t pid = StartLongMatch(true);
    kill(pid, signal);
    EXPECT_EQ(Wait(pid), 128 + signal);
    EXPECT_EQ(Out().rfind("interrupted: Vantrel ", 0), 0u) << Out();
    EXPECT_TRUE(NoChildrenLeft());
    // The replay is whole, down to its result.
    const std::string replay = ReadFile(dir + "/replay.jsonl");
    const std::size_t last = replay.rfind('\n', replay.size() - 2);
    ASSERT_NE(last, std::string::npos) << signal;
    EXPECT_EQ(replay.compare(last + 1, 10, "{\"result\":"), 0) << replay.substr(last);
    EXPECT_NE(replay.find("\"interrupted\":true", last), std::string::npos) << replay.substr(last);
    // Every log is a whole gzip file, down to what the agent said last.
    for (const char* name : {"Vantrel_1", "Vantrel_2", "Kordane_1", "Kordane_2"}) {
      const std::string path = dir + "/logs/" + name + ".log.gz";
      EXPECT_EQ(std::system(("zcat '" + path + "' > /dev/null").c_str()), 0) << name;
      const std::string log = ReadGzip(path);
      EXPECT_NE(log.find(std::string("fake agent ") + name[0]), std::string::npos) << name;
      const std::string end = "end of input\n";
      EXPECT_EQ(log.size() > end.size() ? log.substr(log.size() - end.size()) : log, end) << name;
      unlink(path.c_str());
    }
  }
}

// True once no process `pid` runs: gone, a zombie, or another program that
// has taken its number since.
bool Gone(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return stat.empty() || paren == std::string::npos || stat.compare(paren, 4, ") Z ") == 0 ||
         stat.find("(matchsim_fake_") == std::string::npos;
}

TEST_F(ProgramTest, NothingAnAgentStartedOutlivesTheMatch) {
  // Regression: a child of an agent that ended on time ran on, and so did
  // what left the agent's group, after a crash too. (This process is no
  // subreaper here unless another test made it one: then a leftover would
  // be its child, and still be found running.)
  const std::string pids = dir + "/pids";
  setenv("FAKE_AGENT_PIDS", pids.c_str(), 1);
  setenv("FAKE_AGENT_Vantrel_1", "spawn@3", 1);      // and plays on, to its end
  setenv("FAKE_AGENT_Kordane_2", "spawnhang@3", 1);  // and is out for it
  std::vector<std::string> args = FakeMatch(60);
  args.insert(args.end(), {"--quiet", "--timeout", "0.5"});
  EXPECT_EQ(Run(args), 0) << Err();
  unsetenv("FAKE_AGENT_PIDS");
  std::istringstream lines(ReadFile(pids));
  std::vector<pid_t> spawned;
  for (pid_t pid; lines >> pid;) spawned.push_back(pid);
  ASSERT_EQ(spawned.size(), 8u) << ReadFile(pids);
  for (pid_t pid : spawned) {
    EXPECT_TRUE(Gone(pid)) << pid;
    if (!Gone(pid)) kill(pid, SIGKILL);
  }
  EXPECT_NE(Err().find("Kordane 2 out at cycle 2: gave no \"D\""), std::string::npos) << Err();
}

TEST_F(ProgramTest, AgentsDieWithAKilledSimulator) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t simulator = StartLongMatch();
  kill(simulator, SIGKILL);
  EXPECT_EQ(Wait(simulator), 128 + SIGKILL);
  // The four agents were handed to this process; they must end by themselves.
  int ended = 0;
  bool none = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!none && std::chrono::steady_clock::now() < deadline) {
    const pid_t agent = waitpid(-1, nullptr, WNOHANG);
    none = agent < 0 && errno == ECHILD;
    if (agent > 0) ++ended;
    if (agent == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(none);
  EXPECT_GE(ended, 4);
}

TEST_F(ProgramTest, BadCommandLineIsRefusedAndHelpShowsTheUsage) {
  EXPECT_EQ(Run({"--players", "12"}), 2);
  EXPECT_EQ(
      Err(),
      "matchsim: --players takes a number from 1 to 11, not \"12\"\n(matchsim --help lists the options)\n");
  EXPECT_EQ(Run({"--left-agent", "python3 'chaser.py"}), 2);
  EXPECT_EQ(Err(),
            "matchsim: --left-agent takes a command: a program and its arguments, quoted as in a shell, not "
            "\"python3 'chaser.py\": a ' quote is not closed\n(matchsim --help lists the options)\n");
  for (const char* help : {"--help", "-h"}) {
    EXPECT_EQ(Run({help}), 0) << help;
    EXPECT_EQ(Out().rfind("usage: matchsim [options]\n", 0), 0u) << help;
  }
  EXPECT_EQ(Run({"--left-agent", "/nonexistent/agent", "--quiet"}), 1);
  EXPECT_EQ(Err().rfind("matchsim: cannot run the agent /nonexistent/agent: No such file or directory", 0),
            0u)
      << Err();
}

TEST_F(ProgramTest, MatchThatCannotBeSetUpIsRefusedAndLeavesNothingBehind) {
  std::filesystem::create_directory(dir + "/folder");
  std::ofstream(dir + "/plain") << "#!/bin/sh\n";
  std::ofstream(dir + "/lost") << "#!/nonexistent/interpreter\n";
  std::filesystem::permissions(dir + "/lost", std::filesystem::perms::owner_all);
  const std::string fixtures = "folder/ lost plain ";
  struct Case {
    std::vector<std::string> args;
    std::string error;
    std::string alsoSaid = "";  // another line matchsim must have printed
  };
  const Case cases[] = {
      // Regression: a directory played as eleven crashed agents.
      {{"--left-agent", dir + "/folder"}, "cannot run the agent " + dir + "/folder: Is a directory"},
      {{"--right-agent", dir + "/plain --fast"}, "cannot run the agent " + dir + "/plain: Permission denied"},
      {{"--left-agent", "matchsim-no-such-agent"},
       "cannot run the agent matchsim-no-such-agent: not found in PATH"},
      // Regression: the whole match was played before the picture failed.
      {{"--svg", "no/such/folder/m.svg", "--replay", "r.jsonl", "--html", "m.html"},
       "cannot write no/such/folder/m.svg: No such file or directory"},
      {{"--replay", "folder"}, "cannot write folder: Is a directory"},
      {{"--html", "plain/m.html"}, "cannot write plain/m.html: Not a directory"},
      {{"--logs", "plain"}, "cannot write into plain: Not a directory"},
      // Found only when it is started: the files opened by then go again.
      {{"--left-agent", dir + "/lost", "--replay", "r.jsonl", "--html", "m.html"},
       "cannot run " + dir + "/lost: No such file or directory"},
      // Regression: a missing script played a whole match of crashed agents
      // and ended with status 0, its reason only in the agents' logs.
      {{"--left-agent", "python3 no_such_agent.py", "--replay", "r.jsonl"},
       "every agent of Vantrel failed before its first answer, so the match is not played (Vantrel 1: exited "
       "with "
       "status 2; its last output: ",
       "python3: can't open file '" + dir + "/no_such_agent.py'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--players", "2", "--cycles", "10"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Run(args), 1) << c.error;
    EXPECT_NE(Err().find("matchsim: " + c.error), std::string::npos) << Err();
    EXPECT_NE(Err().find(c.alsoSaid), std::string::npos) << Err();
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(Listing(), fixtures) << c.error;
  }
}

TEST_F(ProgramTest, OutputsThatCannotBeWrittenStopItBeforeTheMatch) {
  // Regression: a full device was found out after the whole match, with no
  // reason given.
  const std::string full = DeviceLike("/dev/full", "full");
  for (const char* option : {"--replay", "--html"}) {
    for (const std::string& path : {std::string("no/such/folder/out"), full}) {
      std::vector<std::string> args = FakeMatch(100);
      args.insert(args.end(), {"--quiet", option, path});
      EXPECT_EQ(Run(args), 1) << option;
      const std::string reason = path == full ? "No space left on device" : "No such file or directory";
      EXPECT_EQ(Err(), "matchsim: cannot write " + path + ": " + reason + "\n");
      EXPECT_EQ(Out(), "");  // no match, no summary
    }
  }
}

TEST_F(ProgramTest, MatchThatCannotStartLeavesEveryOutputAsItWas) {
  // Regression: an existing replay was removed, a link removed and its file
  // emptied, a device node removed (so /dev/null itself, run as root).
  std::ofstream(dir + "/lost") << "#!/nonexistent/interpreter\n";
  std::filesystem::permissions(dir + "/lost", std::filesystem::perms::owner_all);
  std::ofstream(dir + "/old.jsonl") << "old replay\n";
  std::ofstream(dir + "/target.html") << "old page\n";
  ASSERT_EQ(symlink("target.html", (dir + "/link.html").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  const int reader = open((dir + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);  // lets matchsim open it
  ASSERT_GE(reader, 0);
  const std::string null = DeviceLike("/dev/null", "null");
  const std::string fixtures = Listing();
  const std::vector<std::string> outputs[] = {
      {"--replay", "old.jsonl", "--html", "link.html"}, {"--replay", "fifo"}, {"--html", null}};
  for (const std::vector<std::string>& output : outputs) {
    std::vector<std::string> args = {"--players", "2", "--quiet", "--left-agent", dir + "/lost"};
    args.insert(args.end(), output.begin(), output.end());
    EXPECT_EQ(Run(args), 1) << output[1];
    EXPECT_EQ(Err(), "matchsim: cannot run " + dir + "/lost: No such file or directory\n");
    EXPECT_EQ(ReadFile(dir + "/old.jsonl"), "old replay\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.html"));
    EXPECT_EQ(ReadFile(dir + "/link.html"), "old page\n");
    EXPECT_TRUE(std::filesystem::is_fifo(dir + "/fifo"));
    EXPECT_TRUE(std::filesystem::is_character_file(null));
    EXPECT_EQ(Listing(), fixtures) << output[1];  // and no temporary file is left
  }
  close(reader);
}

TEST_F(ProgramTest, OutputsGoThroughLinksAndToDevicesWhichStay) {
  std::ofstream(dir + "/target.jsonl") << "old replay\n";
  ASSERT_EQ(symlink("target.jsonl", (dir + "/link.jsonl").c_str()), 0);
  const std::string null = DeviceLike("/dev/null", "null");
  std::vector<std::string> args = FakeMatch(30);
  args.insert(args.end(), {"--quiet", "--replay", "link.jsonl", "--html", null});
  ASSERT_EQ(Run(args), 0) << Err();
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.jsonl"));
  EXPECT_EQ(ReadFile(dir + "/target.jsonl").rfind("{\"replay\":\"matchsim\"", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_character_file(null));
}

}  // namespace
}  // namespace matchsim
