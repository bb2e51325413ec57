#include "kicknrun.h"

#include <cmath>
#include <cstdlib>

#include "kelvane/logserver.h"
#include "worldmodel.h"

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
  kelvane::LogServer& log = *GetLog();
  WorldModel& wm = *mWM;

  // Aim points on the opponent goal line, 3 m either side of the centre;
  // the negative side is chosen two times in three.
  const float length = wm.GetFieldLength();
  const Vector3f aims[3] = {Vector3f(length / 2, 3, 0), Vector3f(length / 2, -3, 0),
                            Vector3f(length / 2, -3, 0)};

  const Vector3f me = wm.GetMyPosition();
  Vector3f aim = aims[std::rand() % 3];
  if (kickIn) {
    aim = Vector3f(0, 0, 0);
  }

  const float kickDistance = wm.GetMinimalKickDistance();
  const WorldModel::VisionObject myObject = wm.GetMyObject();
  const Vector3f mySpeed = wm.GetObjectSpeed(myObject);

  // Predict where the ball will be when the agent gets there.
  Vector3f ball = wm.GetObjectPosition(WorldModel::VO_BALL);
  log.Debug() << "Ball:\t" << ball.x() << "\t" << ball.y() << std::endl;
  const int steps = wm.GetNeedStepsSetTo(myObject, WorldModel::VO_BALL);
  ball = ball + wm.GetObjectSpeed(WorldModel::VO_BALL) * static_cast<float>(steps);
  log.Debug() << "Ball2:\t" << ball.x() << "\t" << ball.y() << std::endl;

  // The kick point lies behind the ball on the line from the target through
  // the ball. A ball that already lies on the target gives no line; then the
  // ball itself is the kick point.
  auto kickPointTowards = [&](const Vector3f& target) {
    const Vector3f line = target - ball;
    if (line.Length() == 0) {
      return ball;
    }
    return ball - line.Normalized() * kickDistance;
  };

  Vector3f kickPoint;
  if ((aim - ball).Length() < kPassSearchDistance) {
    kickPoint = kickPointTowards(aim);
  } else {
    // Far from the aim: pass to the first team mate well ahead and at a
    // middle distance, playing the ball 5 m in front of him.
    bool passing = false;
    const int myUnum = wm.GetTeamUnum();
    for (int i = 1; i <= 11 && !passing; ++i) {
      if (i == myUnum) {
        continue;
      }
      const Vector3f mate = wm.GetObjectPosition(static_cast<WorldModel::VisionObject>(9 + i));
      const float distance = (mate - me).Length();
      if (mate.x() - me.x() > kPassAheadMin && kPassDistanceMin < distance && distance < kPassDistanceMax) {
        kickPoint = kickPointTowards(mate + Vector3f(5, 0, 0));
        passing = true;
      }
    }
    if (!passing) {
      kickPoint = kickPointTowards(aim);
    }
  }

  const Vector3f toKickPoint = kickPoint - me;
  const float distance = toKickPoint.Length();

  if (distance < kickDistance) {
    if (me.x() < 0) {
      Kick(30, 100);
    } else if (me.x() < 25) {
      Kick(20, 100);
    } else {
      Kick(10, 100);
    }
    return;
  }

  if (wm.GetFastestInSetTo(WorldModel::PS_TEAMMATES, WorldModel::VO_BALL) == myObject) {
    if (distance > 0.5) {
      Drive(toKickPoint.Normalized() * 100);
    } else if (distance > 0.35 && mySpeed.Length() > 0.2) {
      // Push against the own motion to stop at the kick point.
      Drive(mySpeed.Normalized() * -80);
    } else {
      Drive(toKickPoint.Normalized() * 20);
    }
    return;
  }

  // Someone else goes for the ball: keep to the strategic position, with
  // more slack the farther the ball is along the field.
  const Vector3f strategic = wm.GetStrategicPosition();
  const Vector3f toStrategic = strategic - me;
  if (toStrategic.Length() > std::fabs(me.x() - ball.x()) / 10 + 1.5) {
    Drive(toStrategic.Normalized() * 30);
  }
}
