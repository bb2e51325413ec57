// A child program for the launcher's tests; argv[1] says what it does:
//
//   fds         lists its open descriptors on standard output, one line
//               ("0 1 2 3 4"), and a line on standard error
//   echo        sends every frame it receives on 3 back on 4, reading each
//               whole first; at end of input prints "end of input"
//   late MS     waits MS milliseconds, then echoes
//   env NAME..  prints NAME=VALUE, or NAME unset, for each NAME
//   cwd         prints its working directory
//   args        prints its arguments, argv[0] first, one a line
//   exit N      exits with status N
//   hang        waits for ever, reading nothing
//   garbage     sends a frame header announcing 2 GiB, then hangs
//   spawn       starts a process that waits for ever, sends its pid as a
//               frame, then hangs
//   leave       the same, but exits at end of input instead of hanging
//   escape      the same, but the process it starts moves to a session of
//               its own first
//   burn MS     uses MS milliseconds of CPU time, then exits with 0
//   chatter N   writes N bytes to standard output (lines of 64 counting
//               up), sends the frame "said", then echoes like echo
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "quorvin/frame.h"
#include "quorvin/readbufffd.h"

namespace {

[[noreturn]] void Hang() {
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "fds") {
    std::string list;
    for (int fd = 0; fd < 1024; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) list += (list.empty() ? "" : " ") + std::to_string(fd);
    }
    std::printf("%s\n", list.c_str());
    std::fflush(stdout);  // before the line on standard error, which may share the file
    std::fprintf(stderr, "standard error\n");
  } else if (mode == "chatter" || mode == "echo" || mode == "late") {
    if (mode == "late" && argc > 2) {
      const long ms = std::atol(argv[2]);
      const timespec pause{ms / 1000, (ms % 1000) * 1000000};
      nanosleep(&pause, nullptr);
    }
    if (mode == "chatter" && argc > 2) {
      const long bytes = std::atol(argv[2]);
      char line[65];
      for (long at = 0; at < bytes; at += 64) {
        std::snprintf(line, sizeof line, "%063ld\n", at / 64);
        if (std::fwrite(line, 1, static_cast<size_t>(bytes - at < 64 ? bytes - at : 64), stdout) == 0)
          return 4;
      }
      std::fflush(stdout);
      if (!quorvin::WriteAll(4, quorvin::EncodeFrame("said"))) return 4;
    }
    quorvin::FrameDecoder decoder(quorvin::ReadBuffFD::kMaxMessageLength);
    std::string_view body;
    while (quorvin::ReadFrame(3, &decoder, &body)) {
      if (!quorvin::WriteAll(4, quorvin::EncodeFrame(body))) return 4;
    }
    std::printf("end of input\n");
  } else if (mode == "env") {
    for (int i = 2; i < argc; ++i) {
      const char* value = std::getenv(argv[i]);
      if (value != nullptr) {
        std::printf("%s=%s\n", argv[i], value);
      } else {
        std::printf("%s unset\n", argv[i]);
      }
    }
  } else if (mode == "cwd") {
    char dir[4096];
    std::printf("%s\n", getcwd(dir, sizeof dir) != nullptr ? dir : "?");
  } else if (mode == "args") {
    for (int i = 0; i < argc; ++i) std::printf("%s\n", argv[i]);
  } else if (mode == "exit" && argc > 2) {
    return std::atoi(argv[2]);
  } else if (mode == "hang") {
    Hang();
  } else if (mode == "garbage") {
    const char header[4] = {0x7f, 0, 0, 0};
    if (!quorvin::WriteAll(4, header, sizeof header)) return 4;
    Hang();
  } else if (mode == "spawn" || mode == "leave" || mode == "escape") {
    const pid_t pid = fork();
    if (pid == 0) {
      if (mode == "escape") setsid();
      Hang();
    }
    if (pid < 0 || !quorvin::WriteAll(4, quorvin::EncodeFrame(std::to_string(pid)))) return 4;
    if (mode == "spawn") Hang();
    char byte;
    while (read(3, &byte, 1) > 0) {
    }
  } else if (mode == "burn" && argc > 2) {
    const std::clock_t until = static_cast<std::clock_t>(std::atol(argv[2])) * (CLOCKS_PER_SEC / 1000);
    while (std::clock() < until) {
    }
  } else {
    std::fprintf(stderr, "test_child: unknown mode %s\n", mode.c_str());
    return 2;
  }
  return 0;
}
