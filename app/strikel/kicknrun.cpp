#include "kicknrun.h"

#include <cmath>
#include <cstdlib>

#include "kelvane/logserver.h"

using tesk::Vector3f;

namespace {

// Where a player whose uniform number has no place in the kick-off line-up
// waits before kick-off: in the own half, near the side line, clear of the
// eleven line-up positions.
const Vector3f kSpareKickOffPosition(-5, -30, 0);

using P = PlayParameter;

// The play's numbers, in the order of KickNRun::Play: the defaults are the
// built-in play, the ranges what a script may set. Positions and lengths are
// metres in the own team's frame (the opponent goal line at x = L/2, 52.5 on
// matchsim's field); drive forces are the drive command's (at most 100).
// docs/play.md shows this table to users.
const PlayParameter kPlay[] = {
    {"aim_y_1", 3, -40, 40, P::kFloat, "m",
     "y of the first of three aim points on the opponent goal line; a turn in play aims at one of them, "
     "drawn with rand() % 3"},
    {"aim_y_2", -3, -40, 40, P::kFloat, "m", "y of the second aim point"},
    {"aim_y_3", -3, -40, 40, P::kFloat, "m", "y of the third aim point"},
    {"shoot_distance", 15, 0, 150, P::kFloat, "m",
     "a predicted ball nearer than this to the aim is played at the aim, without looking for a pass"},
    {"pass_ahead", 5, -150, 150, P::kFloat, "m",
     "a team mate receives a pass only if it is more than this ahead of the player in x"},
    {"pass_min", 10, 0, 150, P::kFloat, "m", "... and more than this away from the player"},
    {"pass_max", 20, 0, 150, P::kFloat, "m",
     "... and less than this away from the player (the lowest uniform number that qualifies)"},
    {"pass_lead", 5, -50, 50, P::kFloat, "m", "a pass is played to this far ahead of the receiver in x"},
    {"kick_zone_mid", 0, -60, 60, P::kFloat, "m", "own x from which the kick of the middle zone is used"},
    {"kick_zone_front", 25, -60, 60, P::kFloat, "m", "own x from which the kick of the front zone is used"},
    {"kick_angle_back", 30, 0, 90, P::kFloat, "degrees", "kick angle above the ground behind kick_zone_mid"},
    {"kick_angle_mid", 20, 0, 90, P::kFloat, "degrees", "kick angle from kick_zone_mid to kick_zone_front"},
    {"kick_angle_front", 10, 0, 90, P::kFloat, "degrees", "kick angle from kick_zone_front on"},
    {"kick_power_back", 100, 0, 100, P::kFloat, "", "kick power behind kick_zone_mid (100 is full power)"},
    {"kick_power_mid", 100, 0, 100, P::kFloat, "", "kick power from kick_zone_mid to kick_zone_front"},
    {"kick_power_front", 100, 0, 100, P::kFloat, "", "kick power from kick_zone_front on"},
    {"approach_distance", 0.5, 0, 10, P::kDouble, "m",
     "the player who goes for the ball drives with drive_approach while farther than this from its kick "
     "point"},
    {"brake_distance", 0.35, 0, 10, P::kDouble, "m",
     "closer, but farther than this and faster than brake_speed, it brakes with drive_brake; otherwise it "
     "closes in with drive_slow"},
    {"brake_speed", 0.2, 0, 10, P::kDouble, "m per message", "the speed above which it brakes"},
    {"drive_approach", 100, 0, 100, P::kFloat, "drive force", "force of the run to the kick point"},
    {"drive_brake", 80, 0, 100, P::kFloat, "drive force", "force pushed against the own motion to brake"},
    {"drive_slow", 20, 0, 100, P::kFloat, "drive force", "force of the last steps to the kick point"},
    {"drive_back", 30, 0, 100, P::kFloat, "drive force", "force of the way back to the strategic position"},
    {"stray_slope", 0.1, 0, 10, P::kDouble, "m per m",
     "a player who does not go for the ball drives back once farther from its strategic position than "
     "abs(P.x - B.x) * stray_slope + stray_base (P its position, B the predicted ball)"},
    {"stray_base", 1.5, 0, 150, P::kDouble, "m", "see stray_slope"},
    {"kickoff_taker", 9, 1, 11, P::kInteger, "uniform number", "the player who takes the own kick-off"},
    {"kickin_aim_x", 0, -60, 60, P::kFloat, "m", "x of the point an own kick-in is played to"},
    {"kickin_aim_y", 0, -40, 40, P::kFloat, "m", "y of the point an own kick-in is played to"},
};
static_assert(sizeof kPlay / sizeof kPlay[0] == KickNRun::KP_Count, "one row for each of KickNRun::Play");

// Where the ball is played: one of three points on the opponent goal line
// (by default 3 m either side of the centre, the negative side two times in
// three), or the kick-in's aim at a kick-in. The random number is drawn
// either way.
Vector3f ChooseAim(const PlayParameters& play, float length, bool kickIn) {
  const Vector3f aims[3] = {Vector3f(length / 2, play.Float(KickNRun::KP_AimY1), 0),
                            Vector3f(length / 2, play.Float(KickNRun::KP_AimY2), 0),
                            Vector3f(length / 2, play.Float(KickNRun::KP_AimY3), 0)};
  const Vector3f aim = aims[std::rand() % 3];
  return kickIn ? Vector3f(play.Float(KickNRun::KP_KickInAimX), play.Float(KickNRun::KP_KickInAimY), 0) : aim;
}

// The point behind the ball on the line from `target` through it, at
// `kickDistance` from it. A ball that lies on the target gives no line; then
// the ball itself is the kick point.
Vector3f KickPointTowards(const Vector3f& target, const Vector3f& ball, float kickDistance) {
  const Vector3f line = target - ball;
  if (line.Length() == 0) {
    return ball;
  }
  return ball - line.Normalized() * kickDistance;
}

}  // namespace

KickNRun::KickNRun() : mPlay(kPlay) {}

KickNRun::~KickNRun() = default;

void KickNRun::Behave() {
  if (!mWM) {
    GetLog()->Error() << "ERROR: (KickNRun) no world model, cannot decide\n";
    return;
  }
  const TeamIndex team = mWM->GetMyTeam();
  if (team != TI_LEFT && team != TI_RIGHT) {
    GetLog()->Debug() << "Init failed:" << mWM->GetTeamUnum() << std::endl;
    return;
  }
  const unsigned myKickOff = (team == TI_LEFT) ? PM_KickOff_Left : PM_KickOff_Right;
  const unsigned myKickIn = (team == TI_LEFT) ? PM_KickIn_Left : PM_KickIn_Right;

  const unsigned mode = static_cast<unsigned>(mWM->GetPlayMode());
  switch (mode) {
    case PM_BeforeKickOff:
      BehaveBeforeKickOff();
      break;
    case PM_KickOff_Left:
    case PM_KickOff_Right:
      if (mode == myKickOff) {
        BehaveMyKickOff();
      } else {
        BehaveTheirKickOff();
      }
      break;
    case PM_PlayOn:
      BehavePlayOn(false);
      break;
    case PM_KickIn_Left:
    case PM_KickIn_Right:
      if (mode == myKickIn) {
        BehaveMyKickIn();
      } else {
        BehaveTheirKickIn();
      }
      break;
    default:
      GetLog()->Debug() << "Unknown PM: " << mode << std::endl;
      BehavePlayOn(false);
      break;
  }
}

void KickNRun::BehaveBeforeKickOff() {
  const int unum = mWM->GetTeamUnum();
  if (unum >= 1 && unum <= 11) {
    Beam(mWM->GetFormation(1).players[unum].homePos);
  } else {
    Beam(kSpareKickOffPosition);
  }
  Drive(Vector3f(0, 0, 0));
}

void KickNRun::BehaveMyKickOff() {
  if (mWM->GetTeamUnum() == mPlay.Integer(KP_KickOffTaker)) {
    BehavePlayOn(false);
  }
}

void KickNRun::BehaveTheirKickOff() { Drive(Vector3f(0, 0, 0)); }

void KickNRun::BehaveMyKickIn() { BehavePlayOn(true); }

void KickNRun::BehaveTheirKickIn() { Drive(Vector3f(0, 0, 0)); }

void KickNRun::BehavePlayOn(bool kickIn) {
  WorldModel& wm = *mWM;
  const Vector3f me = wm.GetMyPosition();
  const Vector3f aim = ChooseAim(mPlay, wm.GetFieldLength(), kickIn);
  const float kickDistance = wm.GetMinimalKickDistance();
  const WorldModel::VisionObject myObject = wm.GetMyObject();
  const Vector3f mySpeed = wm.GetObjectSpeed(myObject);

  const Vector3f ball = PredictBall(myObject);
  const Vector3f toKickPoint = ChooseKickPoint(me, ball, aim, kickDistance) - me;
  const float distance = toKickPoint.Length();
  if (distance < kickDistance) {
    KickFrom(me);
  } else if (wm.GetFastestInSetTo(WorldModel::PS_TEAMMATES, WorldModel::VO_BALL) == myObject) {
    Approach(toKickPoint, distance, mySpeed);
  } else {
    FallBack(me, ball);
  }
}

Vector3f KickNRun::PredictBall(WorldModel::VisionObject myObject) {
  WorldModel& wm = *mWM;
  Vector3f ball = wm.GetObjectPosition(WorldModel::VO_BALL);
  GetLog()->Debug() << "Ball:\t" << ball.x() << "\t" << ball.y() << std::endl;
  const int steps = wm.GetNeedStepsSetTo(myObject, WorldModel::VO_BALL);
  ball = ball + wm.GetObjectSpeed(WorldModel::VO_BALL) * static_cast<float>(steps);
  GetLog()->Debug() << "Ball2:\t" << ball.x() << "\t" << ball.y() << std::endl;
  return ball;
}

Vector3f KickNRun::ChooseKickPoint(const Vector3f& me, const Vector3f& ball, const Vector3f& aim,
                                   float kickDistance) {
  if ((aim - ball).Length() < mPlay.Float(KP_ShootDistance)) {
    return KickPointTowards(aim, ball, kickDistance);
  }
  Vector3f passPoint;
  return KickPointTowards(FindPassPoint(me, &passPoint) ? passPoint : aim, ball, kickDistance);
}

bool KickNRun::FindPassPoint(const Vector3f& me, Vector3f* passPoint) {
  const int myUnum = mWM->GetTeamUnum();
  for (int i = 1; i <= 11; ++i) {
    if (i == myUnum) {
      continue;
    }
    const Vector3f mate = mWM->GetObjectPosition(static_cast<WorldModel::VisionObject>(9 + i));
    const float distance = (mate - me).Length();
    if (mate.x() - me.x() > mPlay.Float(KP_PassAhead) && mPlay.Float(KP_PassMin) < distance &&
        distance < mPlay.Float(KP_PassMax)) {
      *passPoint = mate + Vector3f(mPlay.Float(KP_PassLead), 0, 0);
      return true;
    }
  }
  return false;
}

void KickNRun::KickFrom(const Vector3f& me) {
  if (me.x() < mPlay.Float(KP_KickZoneMid)) {
    Kick(mPlay.Float(KP_KickAngleBack), mPlay.Float(KP_KickPowerBack));
  } else if (me.x() < mPlay.Float(KP_KickZoneFront)) {
    Kick(mPlay.Float(KP_KickAngleMid), mPlay.Float(KP_KickPowerMid));
  } else {
    Kick(mPlay.Float(KP_KickAngleFront), mPlay.Float(KP_KickPowerFront));
  }
}

void KickNRun::Approach(const Vector3f& toKickPoint, float distance, const Vector3f& mySpeed) {
  // The thresholds compare in double, as the built-in play's double
  // literals did (0.2 is no float: a speed of exactly 0.2f brakes).
  if (distance > mPlay.Double(KP_ApproachDistance)) {
    Drive(toKickPoint.Normalized() * mPlay.Float(KP_DriveApproach));
  } else if (distance > mPlay.Double(KP_BrakeDistance) && mySpeed.Length() > mPlay.Double(KP_BrakeSpeed)) {
    // Push against the own motion to stop at the kick point.
    Drive(mySpeed.Normalized() * -mPlay.Float(KP_DriveBrake));
  } else {
    Drive(toKickPoint.Normalized() * mPlay.Float(KP_DriveSlow));
  }
}

void KickNRun::FallBack(const Vector3f& me, const Vector3f& ball) {
  const Vector3f toStrategic = mWM->GetStrategicPosition() - me;
  // The slope divides, in float, by its reciprocal: 1 / 0.1 is exactly 10 in
  // double, so the default slack is the built-in play's float `x / 10` to
  // the bit (x * 0.1f is not always). The sum is in double, as with the
  // literal 1.5 it replaces.
  const float divisor = static_cast<float>(1.0 / mPlay.Double(KP_StraySlope));
  if (toStrategic.Length() > std::fabs(me.x() - ball.x()) / divisor + mPlay.Double(KP_StrayBase)) {
    Drive(toStrategic.Normalized() * mPlay.Float(KP_DriveBack));
  }
}
