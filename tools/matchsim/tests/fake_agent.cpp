// A small stand-in agent for the simulator's tests. It speaks the protocol
// on descriptors 3 and 4 like the real one (create at the first sensation,
// init at the sixth, then play), plays a plain chase-and-kick game, and can
// be told to misbehave through the environment:
//
//   FAKE_AGENT_<TEAM>_<UNUM>=MODE[@N]   for one agent, else
//   FAKE_AGENT=MODE[@N]                 for all
//
// MODE is one of
//
//   play       the plain game (default)
//   idle       never moves
//   die        exits with status 3
//   kill       dies of a SIGKILL it sends itself
//   hang       stops reading and answering
//   deaf       stops reading, but answers "D" every 2 ms all the same
//   close3     closes descriptor 3 as it answers, and waits for ever
//   close4     closes descriptor 4 instead of answering, and waits for ever
//   garbage    sends a frame header that announces 2 GiB
//   babble     adds commands nobody knows, every turn
//   flood      sends 1000 frames in one turn
//   verbose    says 100 texts of 1000 bytes in one turn, more than a pipe
//              holds, and its "D" 0.3 s after them
//   rocket     drives with a force of 3.4e38 towards the opponents' goal
//   shout      writes 64 KiB to standard output every turn
//   spawn      starts four processes that wait for ever: one in its own
//              process group, one in a process group of its own, one in a
//              session of its own, and a daemon (forked twice, the middle
//              one gone); appends their ids to the file FAKE_AGENT_PIDS
//              names, one a line; then plays
//   spawnhang  the same, then hangs
//   lag        answers its first message with "I" and one "D" too many
//   stranger   initialises for the team "Stranger"
//   renumber   initialises as number 11
//   nocreate   initialises without creating first
//
// N is the sensation at which it starts (default 10; lag, stranger,
// renumber and nocreate ignore it). Every message received is echoed on
// standard output, and the open descriptors are listed there at start.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "quorvin/frame.h"
#include "quorvin/readbufffd.h"

namespace {

// Messages arrive on descriptor 3; false at end of input.
bool Receive(quorvin::FrameDecoder* decoder, std::string* body) {
  std::string_view next;
  if (!quorvin::ReadFrame(3, decoder, &next)) return false;
  body->assign(next.data(), next.size());
  return true;
}

void Send(const std::string& body) {
  if (!quorvin::WriteAll(4, quorvin::EncodeFrame(body))) std::exit(4);
}

std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

struct Vec {
  float x, y;
};

// The polar percept after `key` ("(Ball (pol "), turned into a team-frame
// offset; false if absent.
bool Percept(const std::string& msg, const std::string& key, Vec* offset) {
  const size_t at = msg.find(key);
  if (at == std::string::npos) return false;
  float d, theta, phi;
  if (std::sscanf(msg.c_str() + at + key.size(), "%f %f %f", &d, &theta, &phi) != 3) return false;
  const double t = theta * M_PI / 180.0;
  const double p = phi * M_PI / 180.0;
  *offset = Vec{static_cast<float>(d * std::cos(p) * std::cos(t)),
                static_cast<float>(d * std::cos(p) * std::sin(t))};
  return true;
}

std::string Word(const std::string& msg, const std::string& key) {
  const size_t at = msg.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  return msg.substr(start, msg.find(')', start) - start);
}

class Player {
 public:
  Player(std::string team, int unum) : mTeam(std::move(team)), mUnum(unum) {}

  void Think(const std::string& msg, bool idle) {
    const std::string state = msg.substr(0, msg.find("(Vision"));
    const std::string mode = Word(state, "(playmode ");
    const std::string side = Word(state, "(team ");
    if (side != "left" && side != "right") return;
    const bool left = side == "left";
    const float s = left ? 1.0f : -1.0f;
    if (mode == "BeforeKickOff") {
      const float x = mUnum == 9 ? -2.0f : -6.0f - 4.0f * static_cast<float>((mUnum - 1) % 5);
      const float y = mUnum == 9 ? 0.0f : -12.0f + 6.0f * static_cast<float>((mUnum - 1) % 5);
      Send("A(beam  " + Num(x) + " " + Num(y) + "  0)\n");
      Drive(0, 0);
      return;
    }
    if (idle) return;
    const bool ownKickOff = mode == (left ? "KickOff_Left" : "KickOff_Right");
    const bool ownKickIn = mode == (left ? "KickIn_Left" : "KickIn_Right");
    const bool play = mode == "PlayOn" || ownKickIn || (ownKickOff && mUnum == 9);
    if (!play) {
      Drive(0, 0);
      return;
    }
    // Own place from the four flags, as the real agent finds it.
    const char* names[4] = {"(Flag1_l (pol ", "(Flag2_l (pol ", "(Flag1_r (pol ", "(Flag2_r (pol "};
    const Vec flags[4] = {{-52.5f, -34}, {-52.5f, 34}, {52.5f, -34}, {52.5f, 34}};
    Vec me{0, 0};
    for (int i = 0; i < 4; ++i) {
      Vec r;
      if (!Percept(msg, names[i], &r)) return;
      me.x += (flags[i].x - s * r.x) / 4.0f;
      me.y += (flags[i].y - s * r.y) / 4.0f;
    }
    me = Vec{me.x * s, me.y * s};
    Vec rel;
    if (!Percept(msg, "(Ball (pol ", &rel)) return;
    const Vec ball{me.x + rel.x, me.y + rel.y};
    const float myDistance = std::hypot(rel.x, rel.y);
    // Chase only if no team mate is closer to the ball.
    for (int id = 1; id <= 11; ++id) {
      Vec mate;
      if (id == mUnum ||
          !Percept(msg, "(Player (team " + mTeam + ") (id " + std::to_string(id) + ") (pol ", &mate)) {
        continue;
      }
      if (std::hypot(me.x + mate.x - ball.x, me.y + mate.y - ball.y) < myDistance) {
        Drive(0, 0);
        return;
      }
    }
    // Stand behind the ball on the line to the goal, then kick.
    const Vec aim = ownKickIn ? Vec{0, 0} : Vec{52.5f, 0};
    const float ax = aim.x - ball.x, ay = aim.y - ball.y;
    const float al = std::hypot(ax, ay) > 1e-3f ? std::hypot(ax, ay) : 1.0f;
    const Vec kickPoint{ball.x - ax / al * 0.371f, ball.y - ay / al * 0.371f};
    const float dx = kickPoint.x - me.x, dy = kickPoint.y - me.y;
    const float d = std::hypot(dx, dy);
    if (d < 0.371f) {
      Send("A(kick 20 100)");
    } else {
      const float force = d > 0.5f ? 100.0f : 20.0f;
      Drive(dx / d * force, dy / d * force);
    }
  }

 private:
  // Like the real agent, a drive goes out only when it changes.
  void Drive(float x, float y) {
    if (x == mDriveX && y == mDriveY) return;
    Send("A(drive " + Num(x) + " " + Num(y) + "  0)");
    mDriveX = x;
    mDriveY = y;
  }

  std::string mTeam;
  int mUnum;
  float mDriveX = 0.0f;
  float mDriveY = 0.0f;
};

void ListDescriptors() {
  std::string list = "fds:";
  DIR* dir = opendir("/proc/self/fd");
  const int own = dir != nullptr ? dirfd(dir) : -1;
  for (int fd = 0; fd < 64; ++fd) {
    if (fd != own && fcntl(fd, F_GETFD) != -1) list += " " + std::to_string(fd);
  }
  if (dir != nullptr) closedir(dir);
  std::printf("%s\n", list.c_str());
}

[[noreturn]] void Hang() {
  for (;;) pause();
}

// Starts the four processes of "spawn", each of which reports its own id
// through a pipe; appends the ids to the file named by FAKE_AGENT_PIDS once
// all four have.
void Spawn() {
  int ids[2];
  if (pipe(ids) != 0) std::exit(5);
  auto report = [&ids] {
    const pid_t self = getpid();
    if (write(ids[1], &self, sizeof self) != static_cast<ssize_t>(sizeof self)) _exit(5);
  };
  if (fork() == 0) {
    report();
    Hang();
  }
  if (fork() == 0) {
    setpgid(0, 0);
    report();
    Hang();
  }
  if (fork() == 0) {
    setsid();
    report();
    Hang();
  }
  const pid_t middle = fork();
  if (middle == 0) {
    setsid();
    if (fork() == 0) {
      // A daemon as the books make it: none of its parent's descriptors.
      report();
      closefrom(0);
      Hang();
    }
    _exit(0);
  }
  waitpid(middle, nullptr, 0);
  std::string lines;
  for (int i = 0; i < 4; ++i) {
    pid_t id = 0;
    if (read(ids[0], &id, sizeof id) != static_cast<ssize_t>(sizeof id)) std::exit(5);
    lines += std::to_string(id) + "\n";
  }
  const char* file = std::getenv("FAKE_AGENT_PIDS");
  const int fd = file != nullptr ? open(file, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
  if (fd < 0 || write(fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) std::exit(5);
  close(fd);
  close(ids[0]);
  close(ids[1]);
}

}  // namespace

int main(int argc, char** argv) {
  std::string team = "Vantrel";
  int unum = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--teamname") == 0)
      team = argv[++i];
    else if (std::strcmp(argv[i], "--unum") == 0)
      unum = std::atoi(argv[++i]);
  }
  std::printf("fake agent %s %d\n", team.c_str(), unum);
  ListDescriptors();
  std::fflush(stdout);
  std::fprintf(stderr, "fake agent %s %d: standard error\n", team.c_str(), unum);

  std::string setting;
  const std::string own = "FAKE_AGENT_" + team + "_" + std::to_string(unum);
  if (const char* forOne = std::getenv(own.c_str())) {
    setting = forOne;
  } else if (const char* forAll = std::getenv("FAKE_AGENT")) {
    setting = forAll;
  }
  std::string mode = setting.substr(0, setting.find('@'));
  const int from =
      setting.find('@') != std::string::npos ? std::atoi(setting.c_str() + setting.find('@') + 1) : 10;
  if (mode.empty()) mode = "play";

  Player player(team, unum);
  int sensations = 0;
  quorvin::FrameDecoder decoder(quorvin::ReadBuffFD::kMaxMessageLength);
  std::string msg;
  while (Receive(&decoder, &msg)) {
    std::printf("got %s\n", msg.c_str());
    std::fflush(stdout);
    if (msg.empty()) continue;
    if (msg[0] == 'D') {
      if (mode == "lag") {
        // Both replies in one write, so that they arrive together.
        if (!quorvin::WriteAll(4, quorvin::EncodeFrame("I") + quorvin::EncodeFrame("D"))) return 4;
      } else {
        Send("I");
      }
      continue;
    }
    if (msg[0] != 'S') continue;
    ++sensations;
    const bool now = sensations >= from;
    if (now && mode == "die") return 3;
    if (now && mode == "kill") raise(SIGKILL);
    if (now && mode == "hang") Hang();
    if (now && mode == "close4") {
      close(4);
      Hang();
    }
    if (now && mode == "deaf") {
      const timespec pause{0, 2 * 1000 * 1000};
      for (;;) {
        Send("D");
        nanosleep(&pause, nullptr);
      }
    }
    if (sensations == from && (mode == "spawn" || mode == "spawnhang")) {
      Spawn();
      if (mode == "spawnhang") Hang();
    }
    if (now && mode == "shout") {
      const std::string noise(64 * 1024, static_cast<char>('a' + sensations % 26));
      std::fwrite(noise.data(), 1, noise.size(), stdout);
      std::fflush(stdout);
    }
    if (sensations == from && mode == "garbage") {
      const char header[4] = {0x7f, 0, 0, 0};
      if (!quorvin::WriteAll(4, header, sizeof header)) return 4;
    }
    if (sensations == from && mode == "flood") {
      for (int i = 0; i < 1000; ++i) Send("A(say hi)");
    }
    if (sensations == from && mode == "verbose") {
      const std::string say = "A(say " + std::string(1000, 'x') + ")";
      for (int i = 0; i < 100; ++i) Send(say);
      const timespec pause{0, 300 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    if (now && mode == "babble") {
      Send("A(fly away)");
      Send("xyz");
    }
    if (sensations == 1 && mode != "nocreate") Send("A(create)");
    if (sensations == 6) {
      Send("A(init (unum " + std::to_string(mode == "renumber" ? 11 : unum) + ") (teamname " +
           (mode == "stranger" ? "Stranger" : team) + "))");
    }
    if (now && mode == "rocket") {
      Send("A(drive 3.4e38 0 0)");
    } else if (sensations > 6) {
      player.Think(msg, mode == "idle");
    }
    // Closed before the "D", so that the next sensation finds it closed
    // whatever the scheduler does between the two.
    if (now && mode == "close3") close(3);
    Send("D");
    if (now && mode == "close3") Hang();
  }
  std::printf("fake agent %s %d: end of input\n", team.c_str(), unum);
  return 0;
}
