// A test scene: the framework roots, the agent's three nodes linked as the
// init script links them, a link on pipes, the agent's core handling
// messages as the program does, and its log and console captured in memory.
#ifndef STRIKEL_TESTS_SUPPORT_SCENE_H_
#define STRIKEL_TESTS_SUPPORT_SCENE_H_

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent.h"
#include "commserver.h"
#include "kelvane/kelvane.h"
#include "kicknrun.h"
#include "moraq/moraq.h"
#include "tesk/vector.h"
#include "worldmodel.h"

namespace strikel_test {

/// Both ends of a pipe, closed on destruction.
struct Pipe {
  Pipe();
  ~Pipe();
  void CloseRead();
  void CloseWrite();
  int read = -1;
  int write = -1;
};

/// Writes one length-prefixed message to `fd`.
void WriteMessage(int fd, const std::string& body);
/// Reads every whole frame available on `fd` without blocking.
std::vector<std::string> ReadFrames(int fd);

class Scene {
 public:
  /// Builds roots and nodes, with the given team name and uniform number.
  /// `behaviour` names the class of the behaviour node; behavior() is only
  /// for a KickNRun.
  explicit Scene(const std::string& teamName = "Vantrel", int unum = 7,
                 const std::string& behaviour = "KickNRun");
  ~Scene();

  /// Handles one message as the program's loop does (echo, parse, dispatch,
  /// the replies sent together); the message ends at its first NUL, as the
  /// link delivers it. Returns the frames the agent sent.
  std::vector<std::string> Handle(const std::string& message);
  /// Sends sensations until the behaviour is past creation and init, so the
  /// next sensation reaches Behave.
  void SkipStartUp();
  /// Log text written since the last call (debug and error).
  std::string TakeLog();
  /// Console text (echoes, unknown-data lines) written since the last call.
  std::string TakeConsole();
  /// Links `behavior` into the tree at `path`, beside the scene's nodes,
  /// with the scene's team name and uniform number. False when it cannot be
  /// linked there.
  bool AddBehavior(const boost::shared_ptr<Soccer>& behavior, const std::string& path);

  const boost::shared_ptr<kelvane::Core>& core() const { return mRoot.GetCore(); }
  WorldModel& wm() { return *mNodes.wm; }
  KickNRun& behavior() { return *mBehavior; }
  Soccer& soccer() { return *mNodes.behave; }
  CommServer& comm() { return *mNodes.comm; }
  Agent& agent() { return mAgent; }
  Pipe& in() { return mIn; }
  Pipe& out() { return mOut; }

 private:
  std::string mTeamName;
  int mUnum;
  Pipe mIn;   // the simulator writes, the agent reads
  Pipe mOut;  // the agent writes, the simulator reads
  kelvane::Kelvane mRoot;
  moraq::Moraq mMoraq;
  std::ostringstream mLog;
  std::ostringstream mConsoleText;
  StreamConsole mConsole;
  AgentNodes mNodes;
  boost::shared_ptr<KickNRun> mBehavior;
  Agent mAgent;
};

// Building perception messages from chosen world positions.

/// Polar percept (distance, theta, phi in degrees) of `target` seen from
/// `observer`, both in the world frame, for an agent on `side` (percept
/// directions are in the agent's team frame: negated for the right side).
WorldModel::VisionSense PerceptOf(const tesk::Vector3f& observer, const tesk::Vector3f& target,
                                  TeamIndex side);
/// "(pol d t p)" with enough digits to round-trip.
std::string Pol(const WorldModel::VisionSense& sense);

/// Known world positions of the corner flags on a field of the given size.
struct FieldFlags {
  explicit FieldFlags(float length = 105, float width = 68);
  tesk::Vector3f flag1l, flag2l, flag1r, flag2r;
};

/// A Vision predicate with the four corner flags seen from `observer`, plus
/// extra object lists appended verbatim.
std::string VisionOfFlags(const tesk::Vector3f& observer, TeamIndex side, const std::string& extra = "",
                          const FieldFlags& flags = FieldFlags());
/// "(Ball (pol ...))" seen from `observer`.
std::string BallSeen(const tesk::Vector3f& observer, const tesk::Vector3f& ball, TeamIndex side);
/// "(Player (team T) (id N) (pol ...))" seen from `observer`.
std::string PlayerSeen(const tesk::Vector3f& observer, const tesk::Vector3f& player, TeamIndex side,
                       const std::string& team, int id);

/// True if every component of `a` lies within `tol` of `b`.
::testing::AssertionResult Near(const tesk::Vector3f& a, const tesk::Vector3f& b, float tol);

}  // namespace strikel_test

#endif  // STRIKEL_TESTS_SUPPORT_SCENE_H_
