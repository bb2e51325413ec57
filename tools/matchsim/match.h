// A match between two teams of agent processes, played in lockstep.
//
// Every cycle the simulator sends a sensation to every agent, then collects
// each agent's commands up to its "D", always in the same order (left team,
// then right, by uniform number), applies them in that order and advances
// the world by one step. The agents think in parallel, yet the match depends
// only on what they answer, not on when: the same agents and seed play the
// same match.
#ifndef MATCHSIM_MATCH_H_
#define MATCHSIM_MATCH_H_

#include <poll.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "constants.h"
#include "launch/agent_process.h"
#include "launch/link_ring.h"
#include "perception.h"
#include "referee.h"
#include "world.h"

namespace matchsim {

struct MatchConfig {
  int playersPerTeam = 11;
  /// The teams' names by side; a team plays on the side it is given here,
  /// under this name, whatever its agents say.
  std::array<std::string, 2> teamNames{{"Vantrel", "Kordane"}};
  /// The command that starts an agent of each side: the program, then its
  /// own arguments; "--teamname NAME --unum K" are appended.
  std::array<std::vector<std::string>, 2> commands;
  int cycles = 3000;
  std::uint64_t seed = 1;
  float noiseDeg = kDefaultNoiseDeg;
  bool myPos = false;
  double timeoutSeconds = 5.0;                // for the answer to each message
  double startTimeoutSeconds = 30.0;          // for the answer to the first one
  std::string logDir;                         // one compressed log per agent here; empty: output discarded
  std::uint64_t logLimitBytes = 100'000'000;  // of each agent's output kept in its log
  /// Sensations out and answers in through io_uring, one system call a turn
  /// (launch/link_ring.h), where the kernel allows it; off: a write and a
  /// read an agent.
  bool linkRing = true;
};

struct Crash {
  Side side;
  std::string team;
  int unum;
  int cycle;
  std::string reason;
};

/// Something that happened, for those who want to know why a goal fell.
struct MatchEvent {
  enum class Kind { kKick, kGoal, kMode, kCrash };
  Kind kind = Kind::kKick;
  /// kick: the cycle after whose turn the ball was kicked (it moves from
  /// the next on); goal and mode: the first cycle that shows the new score
  /// or mode; crash: the cycle whose turn the agent failed in.
  int cycle = 0;
  Side side = Side::kLeft;                     // kick: the kicker's; goal: credited; crash: the agent's
  int unum = 0;                                // kick, crash
  tesk::Vector3f kickerPos{0.0f, 0.0f, 0.0f};  // kick, world frame
  tesk::Vector3f ballPos{0.0f, 0.0f, 0.0f};    // kick, world frame
  float power = 0.0f;                          // kick, as applied
  float angleDeg = 0.0f;                       // kick, as applied
  Goal goal{0, Side::kLeft};                   // goal
  int score[2] = {0, 0};                       // goal: the score after it
  PlayMode mode = PlayMode::kBeforeKickOff;    // mode
  std::string team;                            // crash
  std::string reason;                          // crash
};

struct PlayerKicks {
  Side side;
  int unum;
  int kicks;
};

struct MatchResult {
  std::array<std::string, 2> teams;
  int score[2] = {0, 0};
  int cycles = 0;  // cycles played
  int kicks[2] = {0, 0};
  std::vector<Goal> goals;
  std::vector<Crash> crashes;
  /// Every player started, left team first, by uniform number.
  std::vector<PlayerKicks> kicksByPlayer;
  bool interrupted = false;
  std::uint64_t seed = 0;
};

/// What a match started with, told before anything else.
struct MatchStart {
  const std::array<std::string, 2>& teams;  // by side
  std::array<int, 2> players;               // agents started, by side
};

/// What an observer may look at after each cycle.
struct MatchView {
  const World& world;
  const Referee& referee;
  const std::array<std::string, 2>& teams;  // by side
};

class MatchObserver {
 public:
  virtual ~MatchObserver() = default;
  /// Called once, when the agents have been started and before the first
  /// message; not called for a match that could not start.
  virtual void OnStart(const MatchStart& start) { (void)start; }
  /// Called for the starting state (cycle 0) and after every cycle.
  virtual void OnCycle(const MatchView& view) = 0;
  /// Called for every event as it happens: crashes in the greeting come
  /// before the first OnCycle, a kick after cycle C's OnCycle and before
  /// C + 1's, goals and play-mode changes just before the OnCycle of the
  /// cycle that shows them.
  virtual void OnEvent(const MatchEvent& event) { (void)event; }
};

/// Receives one line (without its newline) of what the simulator has to say
/// about the agents: crashes, commands it could not understand, logs cut
/// short.
using DiagnosticsSink = std::function<void(const std::string& line)>;

/// The uniform numbers a team of `players` takes: 1 to `players`. Agents
/// count a team mate they have never seen as standing where they stand, so a
/// gap in the numbers would keep the higher numbers from ever going for the
/// ball. A team without a number 9 has no kick-off taker; its kick-offs go
/// on as play-on after the set-play time-out.
std::vector<int> TeamUnums(int players);

class Match {
 public:
  Match(const MatchConfig& config, DiagnosticsSink diagnostics);
  ~Match();

  /// Not owned; called in the order added.
  void AddObserver(MatchObserver* observer) { mObservers.push_back(observer); }

  /// Starts the agents, plays the match and ends the agents. False when the
  /// agents could not be started, or none of a team's answered its first
  /// message (*error says why; the match is not played). Either way no agent is
  /// left running, nor anything an agent left in its process group; what
  /// an agent started in a session of its own is for the program to end
  /// (launch::EndRemainingChildren).
  bool Play(MatchResult* result, std::string* error);

 private:
  struct Agent;
  struct KickRequest {
    int agent;
    float angle;
    float power;
  };

  bool StartAgents(std::string* error);
  void StopAgents();
  void CloseLogs();
  void Greet();
  // False, with the reason, when a team has no agent that answered its
  // first message.
  bool EveryTeamAnswered(std::string* error) const;
  // Ends the agents of a match that does not start and removes the logs it
  // created.
  void Abandon();
  void PlayTurn();
  void RemarkEarlyFrames();
  bool CollectReplies(Agent& agent, const char* reply, std::vector<Command>* commands);
  void Log(Agent& agent, std::string_view bytes);
  void Apply(int agentIndex, const Command& command);
  void Init(Agent& agent, const Command& command);
  void ResolveKicks();
  void Crash(Agent& agent, const std::string& reason);
  void Complain(Agent& agent, const std::string& what);
  std::string Name(const Agent& agent) const;
  void Notify();
  void Report(const MatchEvent& event);

  MatchConfig mConfig;
  DiagnosticsSink mDiagnostics;
  World mWorld;
  Referee mReferee;
  SensationWriter mWriter;
  std::vector<std::unique_ptr<Agent>> mAgents;
  std::vector<MatchObserver*> mObservers;
  std::vector<KickRequest> mKicks;
  // The turn's deadline for the answers (the greeting's for the "I"), and
  // whether it has passed while the simulator waited for one agent, so
  // that the others come after it.
  launch::Deadline mDeadline;
  bool mLate = false;
  launch::LinkRing mRing;
  std::vector<launch::AgentProcess*> mExchanged;  // this turn's, for the ring, kept for their capacity
  std::vector<pollfd> mPollFds;                   // for RemarkEarlyFrames, kept for their capacity
  std::vector<Agent*> mPolled;
  std::string mSensation;  // the sensation being sent, its room kept from cycle to cycle
  PlayMode mShownMode = PlayMode::kBeforeKickOff;  // as the last OnCycle showed it
  std::size_t mGoalsReported = 0;
  std::vector<std::string> mCreatedLogs;  // by this match, removed if it cannot start
  MatchResult mResult;
};

}  // namespace matchsim

#endif  // MATCHSIM_MATCH_H_
