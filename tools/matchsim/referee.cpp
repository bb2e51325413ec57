#include "referee.h"

#include <algorithm>
#include <cmath>

#include "constants.h"

namespace matchsim {
namespace {

PlayMode KickOff(Side side) { return side == Side::kLeft ? PlayMode::kKickOffLeft : PlayMode::kKickOffRight; }
PlayMode KickIn(Side side) { return side == Side::kLeft ? PlayMode::kKickInLeft : PlayMode::kKickInRight; }
PlayMode GoalFor(Side side) { return side == Side::kLeft ? PlayMode::kGoalLeft : PlayMode::kGoalRight; }

// The fraction of the way from `from` to `to` at which `line` is passed.
float Crossing(float from, float to, float line) {
  if (to == from) return 1.0f;
  return std::min(std::max((line - from) / (to - from), 0.0f), 1.0f);
}

}  // namespace

const char* PlayModeWord(PlayMode mode) {
  switch (mode) {
    case PlayMode::kBeforeKickOff:
      return "BeforeKickOff";
    case PlayMode::kKickOffLeft:
      return "KickOff_Left";
    case PlayMode::kKickOffRight:
      return "KickOff_Right";
    case PlayMode::kPlayOn:
      return "PlayOn";
    case PlayMode::kKickInLeft:
      return "KickIn_Left";
    case PlayMode::kKickInRight:
      return "KickIn_Right";
    case PlayMode::kGoalLeft:
      return "Goal_Left";
    case PlayMode::kGoalRight:
      return "Goal_Right";
    case PlayMode::kGameOver:
      return "GameOver";
  }
  return "GameOver";
}

Referee::Referee(int totalCycles) : mTotalCycles(totalCycles), mBeforeKickOffLength(kFirstKickOffCycle) {
  if (mTotalCycles <= 0) mMode = PlayMode::kGameOver;
}

bool Referee::KickAllowed(const Body& body) const {
  switch (mMode) {
    case PlayMode::kPlayOn:
      return true;
    case PlayMode::kKickOffLeft:
      return body.side == Side::kLeft && body.unum == 9;
    case PlayMode::kKickOffRight:
      return body.side == Side::kRight && body.unum == 9;
    case PlayMode::kKickInLeft:
      return body.side == Side::kLeft;
    case PlayMode::kKickInRight:
      return body.side == Side::kRight;
    default:
      return false;
  }
}

bool Referee::BallFixed() const { return mMode != PlayMode::kPlayOn; }

void Referee::OnKick() {
  if (mMode == PlayMode::kGameOver) return;
  // A kick in play ends a run of repeated kick-ins; a kick-in's own kick is
  // remembered, to tell whether the next kick-in repeats it.
  const bool kickIn = mMode == PlayMode::kKickInLeft || mMode == PlayMode::kKickInRight;
  if (kickIn) {
    mKickInSide = mMode == PlayMode::kKickInLeft ? Side::kLeft : Side::kRight;
    mKickInCycle = mCycle;
  } else {
    mKickInCycle = -1;
    mKickInRepeats = 0;
  }
  SetMode(PlayMode::kPlayOn);
}

void Referee::Update(World& world) {
  ++mCycle;
  ++mCyclesInMode;
  switch (mMode) {
    case PlayMode::kBeforeKickOff:
      if (mCyclesInMode >= mBeforeKickOffLength) SetMode(KickOff(mKickOffSide));
      break;
    case PlayMode::kKickOffLeft:
    case PlayMode::kKickOffRight:
    case PlayMode::kKickInLeft:
    case PlayMode::kKickInRight:
      if (mCyclesInMode >= kSetPlayTimeoutCycles) {
        mKickInRepeats = 0;
        SetMode(PlayMode::kPlayOn);
      }
      break;
    case PlayMode::kPlayOn:
      JudgeBall(world);
      break;
    case PlayMode::kGoalLeft:
    case PlayMode::kGoalRight:
      if (mCyclesInMode >= kGoalPauseCycles) {
        world.PlaceBall(0.0f, 0.0f);
        mBeforeKickOffLength = kBeforeKickOffCycles;
        SetMode(PlayMode::kBeforeKickOff);
      }
      break;
    case PlayMode::kGameOver:
      return;
  }
  if (mCycle >= mTotalCycles) SetMode(PlayMode::kGameOver);
}

void Referee::SetMode(PlayMode mode) {
  mMode = mode;
  mCyclesInMode = 0;
}

void Referee::JudgeBall(World& world) {
  // The ball is out when it has wholly passed a line. Where it passed is
  // found on the straight path of the last step, so a fast ball that crosses
  // between the posts counts even if the step ends beside the goal.
  const tesk::Vector3f& from = world.ballBefore();
  const tesk::Vector3f& to = world.ball().pos;
  const float goalLine = kFieldLength / 2.0f + kBallRadius;
  const float sideLine = kFieldWidth / 2.0f + kBallRadius;
  const int toucher = world.lastToucher();

  if (std::fabs(to.x()) > goalLine) {
    const float sx = to.x() > 0.0f ? 1.0f : -1.0f;
    const float t = Crossing(from.x(), to.x(), sx * goalLine);
    const float y = from.y() + t * (to.y() - from.y());
    const float z = from.z() + t * (to.z() - from.z());
    const Side defender = sx > 0.0f ? Side::kRight : Side::kLeft;
    const Side attacker = OtherSide(defender);
    if (std::fabs(y) < kGoalWidth / 2.0f && z < kGoalHeight) {
      ++mScore[SideIndex(attacker)];
      Goal goal{mCycle, attacker};
      if (toucher >= 0) {
        goal.hasScorer = true;
        goal.scorerSide = world.body(toucher).side;
        goal.scorerUnum = world.body(toucher).unum;
      }
      mGoals.push_back(goal);
      mKickInCycle = -1;
      mKickInRepeats = 0;
      world.StopBall();
      mKickOffSide = defender;
      SetMode(GoalFor(attacker));
      return;
    }
    // Beside or over the goal. Last touched by a defender: the attackers
    // play it in from the corner; otherwise the defenders from the corner of
    // their goal area (an untouched ball counts as the attackers').
    const float sy = y < 0.0f ? -1.0f : 1.0f;
    const Side last = toucher >= 0 ? world.body(toucher).side : attacker;
    if (last == defender) {
      AwardKickIn(world, attacker, sx * kFieldLength / 2.0f, sy * kFieldWidth / 2.0f);
    } else {
      AwardKickIn(world, defender, sx * (kFieldLength / 2.0f - kGoalAreaSize),
                  sy * (kGoalWidth / 2.0f + kGoalAreaSize));
    }
    return;
  }

  if (std::fabs(to.y()) > sideLine) {
    // Over a side line: put on the line where it crossed, for the side that
    // did not touch it last (for the side defending that half if nobody has
    // touched it yet).
    const float sy = to.y() > 0.0f ? 1.0f : -1.0f;
    const float t = Crossing(from.y(), to.y(), sy * sideLine);
    const float half = kFieldLength / 2.0f;
    const float x = std::min(std::max(from.x() + t * (to.x() - from.x()), -half), half);
    const Side taker = toucher >= 0 ? OtherSide(world.body(toucher).side) : DefendingSide(x);
    AwardKickIn(world, taker, x, sy * kFieldWidth / 2.0f);
  }
}

void Referee::AwardKickIn(World& world, Side side, float x, float y) {
  const bool repeat =
      mKickInCycle >= 0 && mKickInSide == side && mCycle - mKickInCycle <= kKickInRepeatCycles;
  mKickInRepeats = repeat ? mKickInRepeats + 1 : 0;
  if (mKickInRepeats > kMaxKickInRepeats) {
    side = OtherSide(side);
    mKickInRepeats = 0;
  }
  mKickInCycle = -1;
  world.PlaceBall(x, y);
  SetMode(KickIn(side));
}

}  // namespace matchsim
