// The decision behaviour: chooses by team side and play mode between the set
// plays and the field player's play-on procedure.
#ifndef STRIKEL_KICKNRUN_H_
#define STRIKEL_KICKNRUN_H_

#include "playparameters.h"
#include "soccer.h"
#include "tesk/vector.h"
#include "worldmodel.h"

class KickNRun : public Soccer {
 public:
  /// The play's numbers that an init script may set (`set_play`): the rows,
  /// in this order, of the table in kicknrun.cpp, which gives each its
  /// default, range, unit and meaning.
  enum Play : size_t {
    KP_AimY1,
    KP_AimY2,
    KP_AimY3,
    KP_ShootDistance,
    KP_PassAhead,
    KP_PassMin,
    KP_PassMax,
    KP_PassLead,
    KP_KickZoneMid,
    KP_KickZoneFront,
    KP_KickAngleBack,
    KP_KickAngleMid,
    KP_KickAngleFront,
    KP_KickPowerBack,
    KP_KickPowerMid,
    KP_KickPowerFront,
    KP_ApproachDistance,
    KP_BrakeDistance,
    KP_BrakeSpeed,
    KP_DriveApproach,
    KP_DriveBrake,
    KP_DriveSlow,
    KP_DriveBack,
    KP_StraySlope,
    KP_StrayBase,
    KP_KickOffTaker,
    KP_KickInAimX,
    KP_KickInAimY,
    KP_Count
  };

  KickNRun();
  ~KickNRun() override;

  void Behave() override;

  /// The numbers in force; the defaults play as the built-in play.
  PlayParameters& GetPlay() { return mPlay; }
  const PlayParameters& GetPlay() const { return mPlay; }

  /// Beams to the kick-off line-up position of the own uniform number.
  void BehaveBeforeKickOff();
  /// Only number 9 plays the own kick-off.
  void BehaveMyKickOff();
  /// Stands still.
  void BehaveTheirKickOff();
  /// Plays on, towards the centre of the field.
  void BehaveMyKickIn();
  /// Stands still.
  void BehaveTheirKickIn();
  /// One turn of a field player: kick, approach the kick point, brake, fall
  /// back to the strategic position, or nothing. `kickIn` aims at the centre
  /// instead of the opponent goal.
  void BehavePlayOn(bool kickIn);

 private:
  // The steps of a play-on turn.

  /// Where the ball will be when the agent reaches it: its position moved
  /// on by its speed for the steps the agent needs (with the debug lines).
  tesk::Vector3f PredictBall(WorldModel::VisionObject myObject);
  /// The point from which the agent kicks, behind the ball: towards the aim,
  /// or, with the aim far off, towards a team mate ahead if there is one.
  tesk::Vector3f ChooseKickPoint(const tesk::Vector3f& me, const tesk::Vector3f& ball,
                                 const tesk::Vector3f& aim, float kickDistance);
  /// 5 m in front of the first team mate well ahead at a middle distance;
  /// false if there is none.
  bool FindPassPoint(const tesk::Vector3f& me, tesk::Vector3f* passPoint);
  /// Kicks with the angle and power of the agent's zone along the field:
  /// by default full power, lower the farther up the field.
  void KickFrom(const tesk::Vector3f& me);
  /// Drives to the kick point, `distance` away: at full force, braking
  /// against the own motion, or gently once close.
  void Approach(const tesk::Vector3f& toKickPoint, float distance, const tesk::Vector3f& mySpeed);
  /// Back towards the strategic position, with a slack that grows with the
  /// distance to the ball along the field.
  void FallBack(const tesk::Vector3f& me, const tesk::Vector3f& ball);

  PlayParameters mPlay;
};

#endif  // STRIKEL_KICKNRUN_H_
