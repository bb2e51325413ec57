// The referee: play modes, who may kick and beam, goals, balls out of play,
// set plays and the end of the match. It reads the world after every physics
// step and puts the ball back where the rules say.
#ifndef MATCHSIM_REFEREE_H_
#define MATCHSIM_REFEREE_H_

#include <vector>

#include "world.h"

namespace matchsim {

enum class PlayMode {
  kBeforeKickOff,
  kKickOffLeft,
  kKickOffRight,
  kPlayOn,
  kKickInLeft,
  kKickInRight,
  kGoalLeft,
  kGoalRight,
  kGameOver,
};

/// The word the agents know for a play mode ("KickIn_Left").
const char* PlayModeWord(PlayMode mode);

struct Goal {
  int cycle;  // the cycle whose step took the ball over the line
  Side side;  // the side credited with the goal
  /// The last player to touch the ball before it went in (by kick or
  /// collision); none if nobody had touched it since the match began.
  bool hasScorer = false;
  Side scorerSide = Side::kLeft;
  int scorerUnum = 0;
  /// The scorer plays for the side that conceded.
  bool ownGoal() const { return hasScorer && scorerSide != side; }
};

class Referee {
 public:
  /// A match that ends after `totalCycles` cycles, starting before kick-off.
  explicit Referee(int totalCycles);

  PlayMode mode() const { return mMode; }
  /// Cycles completed so far.
  int cycle() const { return mCycle; }
  int score(Side side) const { return mScore[SideIndex(side)]; }
  const std::vector<Goal>& goals() const { return mGoals; }

  /// Beams are honoured only while the teams line up before a kick-off.
  bool BeamAllowed() const { return mMode == PlayMode::kBeforeKickOff; }
  /// Whether the body may play the ball now: anyone in play-on, the kicking
  /// side in its kick-in, only its number 9 at its kick-off, nobody else.
  bool KickAllowed(const Body& body) const;
  /// During set plays the ball lies still until the side that has the set
  /// play kicks it.
  bool BallFixed() const;

  /// A kick was made (and allowed): a set play is over.
  void OnKick();
  /// Judges the world after one physics step and ends the cycle.
  void Update(World& world);

 private:
  void SetMode(PlayMode mode);
  void JudgeBall(World& world);
  /// Lays the ball at (x, y) for a kick-in of `side`, or of the other side
  /// if this would be one repeat too many.
  void AwardKickIn(World& world, Side side, float x, float y);
  Side DefendingSide(float x) const { return x < 0.0f ? Side::kLeft : Side::kRight; }

  int mTotalCycles;
  int mCycle = 0;
  PlayMode mMode = PlayMode::kBeforeKickOff;
  int mCyclesInMode = 0;
  int mBeforeKickOffLength;
  Side mKickOffSide = Side::kLeft;
  int mScore[2] = {0, 0};
  std::vector<Goal> mGoals;
  /// The last kick-in taken, while nobody has kicked the ball since: its
  /// side and the cycle of its kick; mKickInCycle is -1 when there is none.
  Side mKickInSide = Side::kLeft;
  int mKickInCycle = -1;
  /// Kick-ins in a row that went straight back to the same team.
  int mKickInRepeats = 0;
};

}  // namespace matchsim

#endif  // MATCHSIM_REFEREE_H_
