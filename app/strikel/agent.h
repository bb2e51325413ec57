// The agent's core: the scene of its three nodes and the handling of one
// message. The program, the unit tests, the message fuzz target and the
// micro-benchmarks all run this code, so what they check and measure is what
// ships.
//
// Handling one message, in this order:
//   1. echo it on the console: "Msg von Server an Spieler: " + text + "\n";
//   2. copy the text and let the world model parse the copy (every message,
//      whatever its kind, before its handler runs);
//   3. dispatch on its first byte: 'D' init, 'K' think time, 'S' sensation,
//      anything else is logged as unknown data and not answered;
//   4. send the replies, which the link held meanwhile, with one write.
#ifndef STRIKEL_AGENT_H_
#define STRIKEL_AGENT_H_

#include <boost/shared_ptr.hpp>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kelvane {
class Core;
}

class CommServer;
class Soccer;
class WorldModel;

/// Where the message loop's console lines go: the echo of every message and
/// the lines about messages of unknown kind. The program writes them to
/// standard output; tests capture them and the fuzz target drops them.
class Console {
 public:
  virtual ~Console();
  /// Writes `text` unchanged (the echo; it need not show at once).
  virtual void Write(std::string_view text) = 0;
  /// Writes `text` unchanged and makes it show at once.
  virtual void Log(const char* text) = 0;
};

/// A console on a stream, or one that drops everything.
class StreamConsole : public Console {
 public:
  /// `stream` must outlive the console; null drops every line.
  explicit StreamConsole(std::ostream* stream) : mStream(stream) {}
  void Write(std::string_view text) override;
  /// Writes, then flushes the stream.
  void Log(const char* text) override;

 private:
  std::ostream* mStream;
};

/// The three nodes the loop works on. They belong to the framework's scene
/// tree; these pointers share them.
struct AgentNodes {
  boost::shared_ptr<CommServer> comm;
  boost::shared_ptr<WorldModel> wm;
  boost::shared_ptr<Soccer> behave;

  /// True when none of the three is missing.
  bool IsComplete() const;
  /// Gives the team name to the behaviour and to the world model, then the
  /// uniform number to the behaviour. Needs a complete set.
  void SetTeam(const std::string& name, int unum) const;
};

/// Registers with `core`, under the bundle name "", the class objects of
/// "CommServer", "WorldModel" and "KickNRun": the classes the init script
/// builds the scene from. The core owns them from then on.
void RegisterAgentClasses(kelvane::Core& core);

/// Builds in `core` the scene that the init script builds for the program,
/// with the link on descriptors of the caller's (who keeps them open while
/// the link lives and closes them): registers the classes, then installs a
/// CommServer on `readFd` and `writeFd` at "/sys/CommServer", a WorldModel at
/// "/sys/WorldModel" and, once both exist, a node of the behaviour class
/// `behaviour` (KickNRun unless named) at "/sys/Behavior".
/// For tests, fuzz targets and benchmarks. A node that could not be made is
/// left empty (see IsComplete), with the framework's error line.
AgentNodes BuildAgentScene(const boost::shared_ptr<kelvane::Core>& core, int readFd, int writeFd,
                           const std::string& behaviour = "KickNRun");

/// Handles the link's messages one at a time.
class Agent {
 public:
  /// `nodes` must be complete; `console` must outlive the agent.
  Agent(const AgentNodes& nodes, Console& console);

  /// Reads the next message from the link and handles it. False when the
  /// link has ended (its debug line says why); nothing is handled then.
  bool HandleNext();
  /// Handles one message, NUL-terminated, as the header comment lists;
  /// `msg` may be the link's own buffer. The link holds output while the
  /// message is handled and leaves it unheld afterwards.
  void Handle(const char* msg);

 private:
  AgentNodes mNodes;
  Console& mConsole;
  std::string mText;  // the parser's copy of the message; its capacity is reused
};

#endif  // STRIKEL_AGENT_H_
