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

// Distance from which a pass receiver is searched instead of aiming at the
// goal, and the band of distances in which a team mate can receive a pass.
const float kPassSearchDistance = 15;
const float kPassAheadMin = 5;
const float kPassDistanceMin = 10;
const float kPassDistanceMax = 20;

// Where the ball is played: one of three points on the opponent goal line,
// 3 m either side of the centre, the negative side two times in three; the
// centre of the field at a kick-in. The random number is drawn either way.
Vector3f ChooseAim(float length, bool kickIn) {
  const Vector3f aims[3] = {Vector3f(length / 2, 3, 0), Vector3f(length / 2, -3, 0),
                            Vector3f(length / 2, -3, 0)};
  const Vector3f aim = aims[std::rand() % 3];
  return kickIn ? Vector3f(0, 0, 0) : aim;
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

KickNRun::KickNRun() = default;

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
  if (mWM->GetTeamUnum() == 9) {
    BehavePlayOn(false);
  }
}

void KickNRun::BehaveTheirKickOff() { Drive(Vector3f(0, 0, 0)); }

void KickNRun::BehaveMyKickIn() { BehavePlayOn(true); }

void KickNRun::BehaveTheirKickIn() { Drive(Vector3f(0, 0, 0)); }

void KickNRun::BehavePlayOn(bool kickIn) {
  WorldModel& wm = *mWM;
  const Vector3f me = wm.GetMyPosition();
  const Vector3f aim = ChooseAim(wm.GetFieldLength(), kickIn);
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
  if ((aim - ball).Length() < kPassSearchDistance) {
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
    if (mate.x() - me.x() > kPassAheadMin && kPassDistanceMin < distance && distance < kPassDistanceMax) {
      *passPoint = mate + Vector3f(5, 0, 0);
      return true;
    }
  }
  return false;
}

void KickNRun::KickFrom(const Vector3f& me) {
  if (me.x() < 0) {
    Kick(30, 100);
  } else if (me.x() < 25) {
    Kick(20, 100);
  } else {
    Kick(10, 100);
  }
}

void KickNRun::Approach(const Vector3f& toKickPoint, float distance, const Vector3f& mySpeed) {
  if (distance > 0.5) {
    Drive(toKickPoint.Normalized() * 100);
  } else if (distance > 0.35 && mySpeed.Length() > 0.2) {
    // Push against the own motion to stop at the kick point.
    Drive(mySpeed.Normalized() * -80);
  } else {
    Drive(toKickPoint.Normalized() * 20);
  }
}

void KickNRun::FallBack(const Vector3f& me, const Vector3f& ball) {
  const Vector3f toStrategic = mWM->GetStrategicPosition() - me;
  if (toStrategic.Length() > std::fabs(me.x() - ball.x()) / 10 + 1.5) {
    Drive(toStrategic.Normalized() * 30);
  }
}
