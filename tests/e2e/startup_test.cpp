// Start-up of the built agent: options, usage text, init script, missing nodes.
#include <gtest/gtest.h>

#include "strikel_process.h"

namespace {

using strikel_test::StrikelProcess;

// Compared whole with standard output, so the blank lines around the text and the space after
// "sets the team name." are part of what is expected.
const char kUsage[] =
    "\nusage: strikel [options]\n"
    "\noptions:\n"
    " --help      prints this message.\n"
    " --teamname  sets the team name. \n"
    " --unum      sets the uniform number.\n"
    "\n";

// Runs the agent with `args`, ends its input at once and returns its output.
struct Outcome {
  int status;
  std::string out;
  std::string err;
  std::vector<std::string> frames;
};

// Finish has to come first: it closes the agent's input, keeps the frames still arriving and waits
// for the process to end. Remaining(0) then hands over those kept frames, and the two output files
// are read when the agent can no longer add to them. An empty `cwd` means the build directory, and
// an empty `script` writes no init script at all.
Outcome RunAgent(std::vector<std::string> args, std::string cwd = "", std::string script = "") {
  StrikelProcess::Options options;
  options.args = std::move(args);
  options.cwd = std::move(cwd);
  options.userScript = std::move(script);
  StrikelProcess agent(options);
  Outcome outcome;
  outcome.status = agent.Finish();
  outcome.frames = agent.Remaining(0);
  outcome.out = agent.Stdout();
  outcome.err = agent.Stderr();
  return outcome;
}

TEST(StartUp, HelpPrintsTheUsageAndEnds) {
  const Outcome o = RunAgent({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kUsage);
}

// Options take effect from left to right, so the team name's line stands before the usage text,
// and nothing follows the usage: "Strikel started" is absent.
TEST(StartUp, OptionsBeforeHelpAreAppliedFirst) {
  const Outcome o = RunAgent({"--teamname", "Rivals", "--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("setting teamname to Rivals\n") + kUsage);
}

TEST(StartUp, HelpEndsTheProgramAfterTheScriptsLinesAreOut) {
  // Regression: the last lines of a script run before --help were lost.
  const Outcome o = RunAgent({"--help"}, "",
                             "log 'stderr', :error\n"
                             "new 'CommServer', '/sys/CommServer'\n"
                             "new 'WorldModel', '/sys/WorldModel'\n"
                             "new 'KickNRun', '/sys/Behavior'\n"
                             "node('/sys/Behavior').set_play 'kick_angle_back', 95\n");
  // The failing call is the fifth line of the script, counting the log line as the first, and 95
  // lies outside the range 0 to 90. The error does not change the exit status, which stays that of
  // --help.
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(
      o.err.find("strikel.rb:5: set_play on '/sys/Behavior': kick_angle_back 95 is not within 0 to 90\n"),
      std::string::npos)
      << o.err;
}

TEST(StartUp, OptionValues) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  // A number is read as far as its digits go: "7x" gives 7, "abc" gives 0, a leading space and a
  // sign are accepted, and values too large for 32 bits stop at the nearest limit. An option
  // without a value at the end is ignored, as are unknown words. A word after --teamname is its
  // value even if it looks like an option, so "--teamname --help" prints no usage. A repeated
  // option is applied each time.
  const Case cases[] = {
      {{}, "Strikel started\n"},
      {{"--unum", "7x"}, "setting uniform number to 7\nStrikel started\n"},
      {{"--unum", "abc"}, "setting uniform number to 0\nStrikel started\n"},
      {{"--unum", " -12"}, "setting uniform number to -12\nStrikel started\n"},
      {{"--unum", "99999999999999"}, "setting uniform number to 2147483647\nStrikel started\n"},
      {{"--unum", "-99999999999999"}, "setting uniform number to -2147483648\nStrikel started\n"},
      {{"--unum"}, "Strikel started\n"},
      {{"--teamname"}, "Strikel started\n"},
      {{"--teamname", "--help"}, "setting teamname to --help\nStrikel started\n"},
      {{"--unum", "3", "--unum", "4"},
       "setting uniform number to 3\nsetting uniform number to 4\nStrikel started\n"},
      {{"--verbose", "--teamname", "A", "x"}, "setting teamname to A\nStrikel started\n"},
  };
  for (const Case& c : cases) {
    std::string label;
    // The arguments joined by spaces, to tell which case failed; the case without arguments has an
    // empty label.
    for (const std::string& a : c.args) label += a + " ";
    const Outcome o = RunAgent(c.args);
    EXPECT_EQ(o.status, 0) << label;
    EXPECT_EQ(o.out, c.out) << label;
  }
}

TEST(StartUp, FindsItsInitScriptFromAnyDirectory) {
  // Neither the working directory "/" nor the private home is given a script here, so start-up
  // succeeds only if the search does not depend on where the agent was started.
  const Outcome o = RunAgent({}, "/");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Strikel started\n");
}

TEST(StartUp, MissingNodesEndStartUpWithStatusOne) {
  struct Case {
    const char* script;
    const char* out;
  };
  // The nodes are looked for in the order CommServer, WorldModel, Behavior, and the first one
  // missing is named. Each script therefore creates one node more than the one before. The first
  // script is a lone comment rather than an empty string, because an empty one would not be
  // written and the agent would look for its script elsewhere.
  const Case cases[] = {
      {"# nothing\n", "cannot find CommServer\n"},
      {"new 'CommServer', '/sys/CommServer'\n", "cannot find WorldModel\n"},
      {"new 'CommServer', '/sys/CommServer'\nnew 'WorldModel', '/sys/WorldModel'\n",
       "cannot find Behavior\n"},
      // A node of the wrong class at the behaviour's place.
      {"new 'CommServer', '/sys/CommServer'\nnew 'WorldModel', '/sys/WorldModel'\n"
       "new 'WorldModel', '/sys/Behavior'\n",
       "cannot find Behavior\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunAgent({"--unum", "5"}, "", c.script);
    EXPECT_EQ(o.status, 1) << c.script;
    EXPECT_EQ(o.out, std::string("setting uniform number to 5\n") + c.out) << c.script;
    // Start-up fails before anything is sent over the link, although the options have already been
    // applied and printed.
    EXPECT_TRUE(o.frames.empty()) << c.script;
  }
}

TEST(StartUp, ScriptErrorIsReportedWithItsLine) {
  // A syntax error stops the whole script before it runs; a runtime error
  // keeps the nodes created before it.
  struct Case {
    const char* lastLine;
    const char* out;
  };
  const Case cases[] = {{"this is not ruby (\n", "cannot find CommServer\n"},
                        {"no_such_function(1)\n", "cannot find WorldModel\n"}};
  for (const Case& c : cases) {
    const Outcome o = RunAgent(
        {}, "", std::string("log 'stderr', :error\nnew 'CommServer', '/sys/CommServer'\n") + c.lastLine);
    EXPECT_EQ(o.status, 1) << c.lastLine;
    EXPECT_NE(o.err.find("strikel.rb:3"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, c.out) << c.lastLine;
  }
}

// The three nodes, as the shipped script creates them.
const char kNodes[] =
    "new 'CommServer', '/sys/CommServer'\n"
    "new 'WorldModel', '/sys/WorldModel'\n"
    "new 'KickNRun', '/sys/Behavior'\n";

// Plays the start-up sensations (create, four empty turns, init), then one
// before kick-off; the frames of that one.
std::vector<std::string> FirstTurnBeforeKickOff(StrikelProcess& agent, const std::string& side, int unum) {
  // Six turns: one for create, four empty ones and one for init. Each reply is read to its end
  // before the next message goes out, so the frames returned at the end belong to the last message
  // alone.
  for (int i = 0; i < 6; ++i) {
    agent.Send("S(GameState (time 0))");
    agent.Reply();
  }
  agent.Send("S(GameState (team " + side + ") (unum " + std::to_string(unum) + ") (playmode BeforeKickOff))");
  return agent.Reply();
}

// Player 6 is placed at -12.5, 3 by the script, and the beam command must show these numbers. The
// formation call after it is wrong on purpose: its error must be logged without undoing the
// position set one line earlier or stopping the agent.
TEST(StartUp, ScriptNamedByTheEnvironmentSetsTheLineUp) {
  strikel_test::TempDir dir;
  dir.Write("keeper.rb", std::string("log 'stderr', :error\n") + kNodes +
                             "wm = node '/sys/WorldModel'\n"
                             "wm.set_kickoff_position 6, -12.5, 3\n"
                             "wm.set_formation 3, 1, 99, 0, 0, 0, 0, 0, false\n");
  StrikelProcess::Options options;
  options.args = {"--unum", "6"};
  options.userScript = "# creates nothing: it must not be the one that runs\n";
  options.env = {{"STRIKEL_SCRIPT", dir.path() + "/keeper.rb"}};
  StrikelProcess agent(options);
  EXPECT_EQ(FirstTurnBeforeKickOff(agent, "left", 6),
            (std::vector<std::string>{"A(beam  -12.5 3  0)\n", "D"}));
  EXPECT_EQ(agent.Finish(), 0);
  // The script's error comes first, before any line about percepts.
  const std::string error =
      "ERROR: (ScriptServer) " + dir.path() +
      "/keeper.rb:7: set_formation on '/sys/WorldModel': x 99 is not within -56.5 to 56.5\n";
  // Only the beginning is compared, which proves that the error comes first and leaves later log
  // lines free.
  EXPECT_EQ(agent.Stderr().substr(0, error.size()), error);
}

// A script named by STRIKEL_SCRIPT that cannot be read is an error, and the agent does not fall
// back on the one in the home directory. That one creates all three nodes, so a fallback would
// show as a successful start instead of a missing CommServer.
TEST(StartUp, AnUnreadableScriptNamedByTheEnvironmentIsNotReplaced) {
  strikel_test::TempDir dir;
  StrikelProcess::Options options;
  options.userScript = kNodes;  // a good script where the search would find it
  options.env = {{"STRIKEL_SCRIPT", dir.path() + "/missing.rb"}};
  StrikelProcess agent(options);
  EXPECT_EQ(agent.Finish(), 1);
  EXPECT_EQ(agent.Stdout(), "cannot find CommServer\n");
  EXPECT_EQ(agent.Stderr(), "ERROR: (ScriptServer) cannot read script '" + dir.path() + "/missing.rb'\n");
}

TEST(StartUp, TheExampleScriptsRunWithoutErrors) {
  // Each shipped example, with a player whose kick-off place shows that the
  // script's line-up is in force.
  struct Example {
    const char* script;
    int unum;
    const char* beam;
  };
  const Example kExamples[] = {
      {"keeper.rb", 1, "A(beam  -51 0  0)\n"},          // the goalkeeper in the middle of the goal
      {"tuned.rb", 1, "A(beam  -51 0  0)\n"},           // Striker's goalkeeper
      {"tuned_kicknrun.rb", 1, "A(beam  -51 0  0)\n"},  // the goalkeeper of keeper.rb
  };
  for (const Example& example : kExamples) {
    // Names the script in the messages of failures inside the loop, including those raised while
    // the helper runs.
    SCOPED_TRACE(example.script);
    StrikelProcess::Options options;
    options.args = {"--unum", std::to_string(example.unum)};
    options.env = {{"STRIKEL_SCRIPT", std::string(STRIKEL_EXAMPLES) + "/" + example.script}};
    StrikelProcess agent(options);
    EXPECT_EQ(FirstTurnBeforeKickOff(agent, "right", example.unum),
              (std::vector<std::string>{example.beam, "D"}));
    EXPECT_EQ(agent.Finish(), 0);
    // Looks for the script server's tag anywhere in the log, so an error on any line of the script
    // fails the test while log lines from other sources do not.
    EXPECT_EQ(agent.Stderr().find("(ScriptServer)"), std::string::npos) << agent.Stderr();
  }
}

// `new` answers false for a class name it does not know and true for a known one, here also
// outside /sys. The refused names do not stop the script, and its own output appears before the
// start message.
TEST(StartUp, OnlyTheRegisteredClassesCanBeCreated) {
  const Outcome o =
      RunAgent({}, "",
               "new 'CommServer', '/sys/CommServer'\n"
               "new 'WorldModel', '/sys/WorldModel'\n"
               "new 'KickNRun', '/sys/Behavior'\n"
               "puts [new('Behavior', '/sys/B'), new('Soccer', '/sys/S'), new('KickNRun', '/k')].inspect\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "[false, false, true]\nStrikel started\n");
}

}  // namespace
