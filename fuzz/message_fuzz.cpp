// Plays arbitrary messages through the agent's whole message path, the same
// code as the program's loop: the link reads each message from a pipe, the
// agent's core echoes it, the world model parses it, the behaviour answers
// it, the link sends the replies together, and the frames and console lines
// are captured.
//
// Input: message bodies separated by NUL bytes (a body never holds one: the
// link terminates it there). Each body goes out as one length-prefixed frame;
// the input side is then closed, so the link ends the loop as it does at the
// end of a match. The agent is fresh for every input and already past
// creation and init, so every sensation reaches the decision behaviour.
// Every input is played twice: with the built-in behaviour, KickNRun, and
// with Striker, which predicts the ball and simulates its kicks.
//
// What must hold, whatever the bytes:
//   - nothing reads or writes outside its memory, nothing leaks and nothing
//     loops (the sanitizers and the fuzzer's time-out watch);
//   - every frame the agent sends is whole;
//   - every message gets its turn: 'D' is answered with "I" alone, 'K' with
//     "D" alone, 'S' with at most three action commands followed by "D"; any
//     other message gets no answer;
//   - every action command is a finite "A(...)" text;
//   - every message is echoed, and one of unknown kind logged as such;
//   - the link hands out the messages in order and ends only after the last.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "agent.h"
#include "kelvane/kelvane.h"
#include "kelvane/logserver.h"
#include "moraq/moraq.h"
#include "quorvin/frame.h"
#include "quorvin/readbufffd.h"
#include "soccer.h"

namespace {

// More than a match sends between two answers; bounds the work of one input.
constexpr size_t kMaxMessages = 256;

[[noreturn]] void Fail(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "message path broken: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void Check(bool ok, const char* what, const std::string& detail = std::string()) {
  if (!ok) Fail(what, detail);
}

struct Pipe {
  Pipe() {
    int fds[2];
    Check(pipe(fds) == 0, "cannot make a pipe");
    read = fds[0];
    write = fds[1];
    // Room for every frame of one input, so that writing never waits.
    fcntl(write, F_SETPIPE_SZ, 1 << 20);
  }
  ~Pipe() {
    CloseWrite();
    close(read);
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
  int read = -1;
  int write = -1;
};

// The whole frames waiting on `fd`; a cut-off frame fails.
std::vector<std::string> ReadFrames(int fd) {
  // The agent's frames are at most as long as its buffer.
  std::vector<std::string> frames;
  Check(quorvin::ReadAvailableFrames(fd, quorvin::ReadBuffFD::kMaxMessageLength + 1, &frames),
        "a frame was sent cut off");
  return frames;
}

void CheckCommand(const std::string& frame) {
  Check(frame.size() > 3 && frame.compare(0, 2, "A(") == 0, "a frame that is no action command", frame);
  Check(frame.find("nan") == std::string::npos && frame.find("inf") == std::string::npos,
        "an action command with a non-finite number", frame);
}

void CheckAnswer(char kind, const std::vector<std::string>& frames) {
  std::string all;
  for (const std::string& f : frames) all += "[" + f + "]";
  switch (kind) {
    case 'D':
      Check(frames.size() == 1 && frames[0] == "I", "an init message was not answered with I alone", all);
      break;
    case 'K':
      Check(frames.size() == 1 && frames[0] == "D", "a think-time message was not answered with D alone",
            all);
      break;
    case 'S':
      Check(!frames.empty() && frames.back() == "D", "a sensation lost its turn", all);
      Check(frames.size() <= 4, "too many commands in one turn", all);
      for (size_t i = 0; i + 1 < frames.size(); ++i) CheckCommand(frames[i]);
      break;
    default:
      Check(frames.empty(), "a message of unknown kind was answered", all);
      break;
  }
}

// The console lines of one message: its echo and, for a kind the agent does
// not know, the unknown-data line. Returns the message's first byte (a
// message is never empty: the link skips empty bodies).
char CheckConsole(const std::string& console) {
  static const std::string kEcho = "Msg von Server an Spieler: ";
  static const std::string kUnknown = "received unknown data: ";
  Check(console.size() >= kEcho.size() + 2 && console.compare(0, kEcho.size(), kEcho) == 0 &&
            console.back() == '\n',
        "a message was not echoed", console);
  const char kind = console[kEcho.size()];
  if (kind == 'D' || kind == 'K' || kind == 'S') return kind;
  const size_t lines = kEcho.size() + kUnknown.size() + 2;
  Check(console.size() > lines && (console.size() - lines) % 2 == 0, "unknown data was not logged", console);
  const std::string msg = console.substr(kEcho.size(), (console.size() - lines) / 2);
  Check(console == kEcho + msg + "\n" + kUnknown + msg + "\n", "unknown data was not logged", console);
  return kind;
}

// The agent's scene, as the init script builds it, with the link on pipes,
// and its core handling the messages.
class Player {
 public:
  explicit Player(const char* behaviour)
      : mRoot(".vornhal-fuzz"),
        mMoraq(mRoot),
        mConsole(&mConsoleText),
        mNodes(BuildAgentScene(mRoot.GetCore(), mIn.read, mOut.write, behaviour)) {
    // Debug lines are formatted too (they print percept names and values),
    // into a sink that is emptied after every message.
    kelvane::LogServer& log = *mRoot.GetCore()->GetLogServer();
    log.RemoveAllStreams();
    log.AddStream(&mLog, kelvane::LogServer::eAll);
    Check(mNodes.IsComplete(), "cannot build the agent");
    mNodes.SetTeam("Vantrel", 7);
    // Past "A(create)" and the init command.
    for (int i = 0; i < 6; ++i) mNodes.behave->Think();
    ReadFrames(mOut.read);
    mLog.str("");
  }

  Pipe& in() { return mIn; }

  // The program's loop, checking each answer; returns the messages handled.
  size_t Run() {
    Agent agent(mNodes, mConsole);
    size_t handled = 0;
    while (agent.HandleNext()) {
      const char kind = CheckConsole(mConsoleText.str());
      mConsoleText.str("");
      mRoot.GetCore()->GetLogServer()->flush();
      mLog.str("");
      CheckAnswer(kind, ReadFrames(mOut.read));
      ++handled;
    }
    return handled;
  }

 private:
  Pipe mIn;
  Pipe mOut;
  std::ostringstream mLog;
  kelvane::Kelvane mRoot;
  moraq::Moraq mMoraq;
  std::ostringstream mConsoleText;
  StreamConsole mConsole;
  AgentNodes mNodes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Frame the bodies. A body longer than a message may be ends the link there.
  std::string frames;
  size_t expected = 0;  // non-empty bodies before the first that ends the link
  bool ended = false;
  size_t count = 0;
  size_t begin = 0;
  while (begin <= size && count < kMaxMessages) {
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data + begin, 0, size - begin));
    const size_t end = nul != nullptr ? static_cast<size_t>(nul - data) : size;
    const size_t length = end - begin;
    quorvin::AppendFrame(std::string_view(reinterpret_cast<const char*>(data) + begin, length), &frames);
    if (length > quorvin::ReadBuffFD::kMaxMessageLength) ended = true;
    if (!ended && length > 0) ++expected;
    ++count;
    begin = end + 1;
  }

  for (const char* behaviour : {"KickNRun", "Striker"}) {
    // KickNRun draws its aim point with rand(): the same sequence for every input.
    std::srand(1);
    Player player(behaviour);
    Check(quorvin::WriteAll(player.in().write, frames), "cannot write the input frames");
    player.in().CloseWrite();
    const size_t handled = player.Run();
    Check(handled == expected, "the link did not hand out every message",
          std::to_string(handled) + " of " + std::to_string(expected) + " with " + behaviour);
  }
  return 0;
}
