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
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frames.h"

namespace {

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

  int toAgent[2];
  int fromAgent[2];
  if (pipe(toAgent) != 0 || pipe(fromAgent) != 0) return Fail("pipe");
  const pid_t child = fork();
  if (child < 0) return Fail("fork");
  if (child == 0) {
    // Above 4 first, so that dup2 onto 3 and 4 cannot clobber them.
    const int in = fcntl(toAgent[0], F_DUPFD, 10);
    const int out = fcntl(fromAgent[1], F_DUPFD, 10);
    if (in < 0 || out < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) _exit(127);
    for (int fd = 5; fd < 64; ++fd) close(fd);
    execv(agent, argv);
    _exit(127);
  }
  close(toAgent[0]);
  close(fromAgent[1]);
  std::signal(SIGPIPE, SIG_IGN);

  std::FILE* record = std::fopen(file, "ab");
  if (record == nullptr) return Fail(file);

  bench::FrameReader fromSimulator(3);
  bench::FrameReader replies(fromAgent[0]);
  std::string message;
  std::string reply;
  bool linked = true;
  while (linked && fromSimulator.Next(&message)) {
    const std::string frame = bench::Frame(message);
    std::fwrite(frame.data(), 1, frame.size(), record);
    if (!bench::WriteAll(toAgent[1], frame.data(), frame.size())) break;
    for (;;) {
      if (!replies.Next(&reply)) {
        linked = false;
        break;
      }
      const std::string back = bench::Frame(reply);
      if (!bench::WriteAll(4, back.data(), back.size())) {
        linked = false;
        break;
      }
      if (reply == "D" || reply == "I") break;
    }
  }
  std::fclose(record);
  close(toAgent[1]);
  int status = 0;
  waitpid(child, &status, 0);
  return 0;
}
