// A stronger behaviour than KickNRun, chosen in the init script with
//   new 'Striker', '/sys/Behavior'
// It predicts the ball with matchsim's own law (flight, bounce, roll), works
// out when each player, team mate or opponent, can reach it, sends the
// player of the own side who gets there first, and when that player has the
// ball in reach it simulates candidate kicks against every player's reach
// and takes the one with the best outcome: a shot nobody stops, a pass a
// team mate reaches first, a clearance. Number 1 keeps goal; the others hold
// places of a line-up that follows the ball.
#ifndef STRIKEL_STRIKER_H_
#define STRIKEL_STRIKER_H_

#include "pitch.h"
#include "playparameters.h"
#include "soccer.h"
#include "tesk/vector.h"
#include "worldmodel.h"

class Striker : public Soccer {
 public:
  /// The play's numbers that an init script may set (`set_play`): the rows,
  /// in this order, of the table in striker.cpp.
  enum Play : size_t {
    SP_KickReach,
    SP_MateDelay,
    SP_OpponentDelay,
    SP_ValueGoal,
    SP_GoalMargin,
    SP_ValueProgress,
    SP_ValueNearGoal,
    SP_ShotRange,
    SP_ValueSafety,
    SP_ValueLost,
    SP_ValueOut,
    SP_RepositionGain,
    SP_PressureSteps,
    SP_ChaseHysteresis,
    SP_KeeperOut,
    SP_KeeperZoneX,
    SP_AttractX,
    SP_AttractY,
    SP_AttackShift,
    SP_SetPlayPatience,
    SP_Count
  };

  Striker();
  ~Striker() override;

  void Behave() override;

  PlayParameters& GetPlay() { return mPlay; }
  const PlayParameters& GetPlay() const { return mPlay; }

  /// Where uniform number `unum` (1 to 11) stands before kick-off.
  static tesk::Vector3f KickOffPosition(int unum);

 private:
  // What one turn knows, gathered from the world model.
  void Perceive(bool playOn);
  void PlayTurn(bool mayKick, bool setPlay);
  void TheirSetPlay();
  void BeforeKickOff();

  /// Kick now, or go round the ball to a better side.
  void PlayBall(bool setPlay);
  /// Runs to where the ball can be met, to its far side from `aim`.
  void Intercept(const tesk::Vector3f& ball, const tesk::Vector3f& ballVel, const tesk::Vector3f& dir);
  /// The best direction to play the ball from `ball`, searched over shots
  /// and passes in `scene`, valued by `values`; its value in `*value`.
  tesk::Vector3f PlanDirection(const tesk::Vector3f& ball, const pitch::Scene& scene,
                               const pitch::Values& values, float* value);
  /// Stands where the line-up wants the own uniform number.
  void TakePosition(bool attacking);
  void KeepGoal();
  /// Drives so as to arrive at `target` (at `speed` m/s at most), matching
  /// `targetVel` on arrival.
  void DriveTo(const tesk::Vector3f& target, const tesk::Vector3f& targetVel, float speed);
  void SendDrive(const tesk::Vector3f& force);

  /// Where the ball is predicted `steps` steps on (now for 0 or less, the
  /// last point predicted beyond the path).
  tesk::Vector3f PathAt(int steps) const;
  pitch::Values MakeValues() const;
  pitch::Scene MakeScene() const;

  PlayParameters mPlay;

  // Filtered own position and velocity (the velocity from the drives sent).
  tesk::Vector3f mMe;
  tesk::Vector3f mMyVel;
  bool mHaveMe;
  // Filtered ball.
  pitch::Ball mBall;
  tesk::Vector3f mLastBallSeen;
  bool mHaveBall;
  // The ball relative to the own body, as seen (for kicks).
  tesk::Vector3f mBallRel;

  // The players seen, in the own frame; mates with the agent itself.
  pitch::Team mMates;
  int mMateUnum[pitch::kMaxPlayers];
  int mMyIndex;
  pitch::Team mOpponents;

  // The predicted ball path and the first steps each side reaches it.
  tesk::Vector3f mPath[pitch::kHorizon];
  int mPathLength;
  int mMateSteps[pitch::kMaxPlayers];
  int mOpponentSteps;

  bool mChasing;
  int mSetPlayTurns;
  int mLastMode;
  // The last plan: the direction to play and its value, and its age.
  tesk::Vector3f mPlanDir;
  float mPlanValue;
  int mPlanAge;
};

#endif  // STRIKEL_STRIKER_H_
