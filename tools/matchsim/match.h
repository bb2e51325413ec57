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

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "launch/agent_process.h"
#include "perception.h"
#include "referee.h"
#include "world.h"

namespace matchsim {

struct MatchConfig {
  int playersPerTeam = 11;
  std::array<std::string, 2> teamNames{{"Vantrel", "Kordane"}};
  std::array<std::string, 2> programs;  // agent program per side
  int cycles = 3000;
  std::uint64_t seed = 1;
  float noiseDeg = 0.0f;
  bool myPos = false;
  double timeoutSeconds = 5.0;
  std::string logDir;  // one log file per agent here; empty: output discarded
};

struct Crash {
  Side side;
  std::string team;
  int unum;
  int cycle;
  std::string reason;
};

struct MatchResult {
  std::array<std::string, 2> teams;
  int score[2] = {0, 0};
  int cycles = 0;  // cycles played
  int kicks[2] = {0, 0};
  std::vector<Goal> goals;
  std::vector<Crash> crashes;
  bool interrupted = false;
  std::uint64_t seed = 0;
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
  /// Called for the starting state (cycle 0) and after every cycle.
  virtual void OnCycle(const MatchView& view) = 0;
};

/// Receives one line (without its newline) of what the simulator has to say
/// about the agents: crashes, commands it could not understand.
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
  /// agents could not be started (*error says why); no process is left
  /// running either way.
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
  void Greet();
  void PlayTurn();
  bool CollectReplies(Agent& agent, const char* reply, launch::Deadline deadline,
                      std::vector<Command>* commands);
  void Apply(int agentIndex, const Command& command);
  bool SideForTeam(const std::string& team, Side* side);
  void ResolveKicks();
  void Crash(Agent& agent, const std::string& reason);
  void Complain(Agent& agent, const std::string& what);
  std::string Name(const Agent& agent) const;
  void Notify();

  MatchConfig mConfig;
  DiagnosticsSink mDiagnostics;
  World mWorld;
  Referee mReferee;
  SensationWriter mWriter;
  std::vector<std::unique_ptr<Agent>> mAgents;
  std::vector<MatchObserver*> mObservers;
  std::vector<KickRequest> mKicks;
  std::array<std::string, 2> mTeams;  // names by side, as the agents said them
  int mSidesTaken = 0;
  MatchResult mResult;
};

}  // namespace matchsim

#endif  // MATCHSIM_MATCH_H_
