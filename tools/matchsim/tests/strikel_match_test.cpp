// Short matches of the real agent, run through the matchsim program as a
// user runs it (from the source tree, where the agent finds its init script).
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace {

struct Outcome {
  int status;
  std::string out;
};

// The quotes keep paths with spaces whole, while args stays bare so that the shell splits it into
// options. Only standard output is captured. The status stays -1 if the pipe cannot be opened or
// the shell does not exit normally.
Outcome RunMatch(const std::string& args) {
  const std::string command = std::string("'") + MATCHSIM + "' --left-agent '" + STRIKEL +
                              "' --right-agent '" + STRIKEL + "' " + args + " 2>/dev/null";
  Outcome outcome{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Reads one of the two integers in "key":[a,b]. The 4 skips both quotes, the colon and the
// bracket, so "kicks" moves on 9 characters. A missing key or unreadable number gives -1.
int Pair(const std::string& json, const std::string& key, int index) {
  const size_t at = json.find("\"" + key + "\":[");
  if (at == std::string::npos) return -1;
  int values[2] = {-1, -1};
  sscanf(json.c_str() + at + key.size() + 4, "%d,%d", &values[0], &values[1]);
  return values[index];
}

TEST(StrikelMatchTest, TwoAgainstTwoPlayWithoutCrashesKickOnBothSidesAndRepeatExactly) {
  const std::string args = "--players 2 --cycles 1000 --seed 3 --noise 0.2 --quiet --json";
  const Outcome first = RunMatch(args);
  ASSERT_EQ(first.status, 0) << first.out;
  // Drops the first line; without a newline, npos + 1 wraps to 0 and everything is kept.
  const std::string json = first.out.substr(first.out.find('\n') + 1);
  EXPECT_NE(json.find("\"crashed\":0,"), std::string::npos) << json;
  EXPECT_GT(Pair(json, "kicks", 0), 0) << json;
  EXPECT_GT(Pair(json, "kicks", 1), 0) << json;
  const Outcome second = RunMatch(args);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.out, first.out);
}

}  // namespace
