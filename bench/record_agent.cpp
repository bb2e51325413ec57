// Records the messages a simulator sends one agent, for the end-to-end
// benchmark. matchsim starts it in place of the agent:
//
//   STRIKEL_RECORD_AGENT=build/strikel STRIKEL_RECORD_FILE=stream.bin
//   STRIKEL_RECORD_UNUM=9 matchsim --left-agent build/bench/record_agent ...
//
// (the three variables in the environment of matchsim).
//
// For the player whose "--unum" is STRIKEL_RECORD_UNUM it runs the real agent
// as its child on descriptors 3 and 4 of its own, passes every message on and
// every frame back, and appends each message as a frame (length prefix and
// body) to STRIKEL_RECORD_FILE. Any other player simply becomes the agent.
// The exchange is lockstep: after each message it passes frames back until
// the agent's "D" or "I".
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "launch/agent_process.h"
#include "quorvin/frame.h"
#include "quorvin/readbufffd.h"

namespace {

// Time the agent gets to exit once its input is closed.
constexpr double kExitSeconds = 10.0;

int Fail(const char* what) {
  std::fprintf(stderr, "record_agent: %s: %s\n", what, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* agent = std::getenv("STRIKEL_RECORD_AGENT");
  const char* file = std::getenv("STRIKEL_RECORD_FILE");
  const char* unum = std::getenv("STRIKEL_RECORD_UNUM");
  if (agent == nullptr || file == nullptr || unum == nullptr) {
    std::fprintf(stderr,
                 "record_agent: set STRIKEL_RECORD_AGENT, STRIKEL_RECORD_FILE and STRIKEL_RECORD_UNUM\n");
    return 2;
  }
  argv[0] = const_cast<char*>(agent);

  bool recorded = false;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--unum") == 0 && std::strcmp(argv[i + 1], unum) == 0) recorded = true;
  }
  if (!recorded) {
    execv(agent, argv);
    return Fail("cannot run the agent");
  }

  launch::Options run;
  run.program = agent;
  run.args.assign(argv + 1, argv + argc);
  run.standardOutput = launch::Output::Inherit();
  launch::AgentProcess child;
  std::string error;
  if (!child.Start(run, &error)) {
    std::fprintf(stderr, "record_agent: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a simulator that is gone ends the loop instead

  std::FILE* record = std::fopen(file, "ab");
  if (record == nullptr) return Fail(file);

  using Result = launch::AgentProcess::Result;
  quorvin::FrameDecoder fromSimulator(quorvin::ReadBuffFD::kMaxMessageLength);
  std::string_view message;
  std::string reply;
  std::string frame;
  bool linked = true;
  while (linked && quorvin::ReadFrame(3, &fromSimulator, &message)) {
    frame.clear();
    quorvin::AppendFrame(message, &frame);
    std::fwrite(frame.data(), 1, frame.size(), record);
    if (child.Send(message, launch::kNoDeadline) != Result::kOk) break;
    for (;;) {
      if (child.Receive(&reply, launch::kNoDeadline) != Result::kOk) {
        linked = false;
        break;
      }
      frame.clear();
      quorvin::AppendFrame(reply, &frame);
      if (!quorvin::WriteAll(4, frame)) {
        linked = false;
        break;
      }
      if (reply == "D" || reply == "I") break;
    }
  }
  std::fclose(record);
  child.CloseInput();
  child.Reap(launch::DeadlineIn(kExitSeconds));
  return 0;
}
