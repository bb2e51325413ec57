/*
 * Decides one turn of a player: Behave first has Perceive refresh the estimates of the own body,
 * the ball, both teams and who reaches the ball when, then picks an action by play mode. In play,
 * the quickest of the own side goes for the ball and kicks it or works round it, while the others
 * hold the line-up or the goal. Estimates carry over from turn to turn, so Perceive must run once
 * per turn, before any decision, and movement must go through SendDrive, which keeps the velocity
 * estimate in step with the force.
 */
#include "striker.h"

#include <cmath>

#include "kelvane/logserver.h"

using tesk::Vector3f;

namespace {

using P = PlayParameter;

// The play's numbers, in the order of Striker::Play. Lengths are metres in
// the own team's frame, times are steps of 0.1 s; values are the points a
// kick's outcome scores in the kick chooser. docs/play.md shows this table.
const PlayParameter kStrikerPlay[] = {
    {"kick_reach", 0.78, 0.5, 0.8, P::kFloat, "m",
     "the ball is kicked when its centre is this near the body's (matchsim counts a kick up to 0.8)"},
    {"mate_delay", 1, -5, 10, P::kFloat, "steps",
     "a team mate's reaction before it runs for a ball, in the chooser"},
    {"opponent_delay", 2, -5, 10, P::kFloat, "steps", "an opponent's reaction before it runs for a ball"},
    {"value_goal", 100, 0, 1000, P::kFloat, "points", "a shot that goes in before any opponent can reach it"},
    {"goal_margin", 0.4, 0, 3, P::kFloat, "m",
     "a shot counts only this far inside the posts and under the bar"},
    {"value_progress", 0.4, 0, 10, P::kFloat, "points per m", "the own side on the ball, per metre of x"},
    {"value_near_goal", 1.5, 0, 10, P::kFloat, "points per m",
     "the own side on the ball, per metre nearer than shot_range to the opponent goal"},
    {"shot_range", 30, 0, 120, P::kFloat, "m", "see value_near_goal"},
    {"value_safety", 2, 0, 50, P::kFloat, "points per m",
     "a pass, per metre (up to 3) the nearest opponent is short of its receiver"},
    {"value_lost", 40, 0, 500, P::kFloat, "points", "a ball an opponent reaches first costs this"},
    {"value_out", 30, 0, 500, P::kFloat, "points", "a ball sent over the side line costs this"},
    {"reposition_gain", 3, 0, 500, P::kFloat, "points",
     "the player on the ball goes round it to a better side when that kick is worth this much more"},
    {"pressure_steps", 4, 0, 30, P::kFloat, "steps",
     "... but kicks at once when an opponent can reach the ball within this many steps"},
    {"chase_hysteresis", 2, 0, 20, P::kFloat, "steps",
     "the player going for the ball keeps going unless a team mate is this much quicker"},
    {"keeper_out", 1.5, 0, 16, P::kFloat, "m", "the goalkeeper stands this far out, between ball and goal"},
    {"keeper_zone_x", -38, -52.5, 52.5, P::kFloat, "m",
     "the goalkeeper goes for balls it meets behind this x"},
    {"attract_x", 0.55, 0, 1.5, P::kFloat, "m per m", "how far the line-up follows the ball along the field"},
    {"attract_y", 0.3, 0, 1.5, P::kFloat, "m per m", "how far the line-up follows the ball across"},
    {"attack_shift", 8, -30, 30, P::kFloat, "m",
     "the line-up moves up this far while the own side has the ball"},
    {"setplay_patience", 40, 0, 60, P::kFloat, "steps",
     "an own set play is kicked from wherever the taker stands after this long"},
};
// This compares only the counts. Two rows in swapped order still compile, and each would then be
// read under the other's index.
static_assert(sizeof kStrikerPlay / sizeof kStrikerPlay[0] == Striker::SP_Count,
              "one row for each of Striker::Play");

// The line-up: home position, and the range of x, for uniform numbers 1 to 11.
struct Place {
  float x, y, minX, maxX;
};
const Place kLineUp[12] = {
    {0, 0, 0, 0},        {-51, 0, -52, -45}, {-34, 14, -46, 5}, {-37, 5, -48, 0},
    {-37, -5, -48, 0},   {-34, -14, -46, 5}, {-14, 0, -38, 30}, {-12, 16, -38, 32},
    {-12, -16, -38, 32}, {6, 0, -20, 44},    {4, 20, -20, 44},
};
const Place kLineUpLast = {4, -20, -20, 44};

// The initialisers of kLineUp fill indexes 0 to 10 and leave index 11 all zeros, so number 11 has
// to come from kLineUpLast. Any other number outside 1 to 10 gets row 0, whose range pins x to 0.
const Place& LineUp(int unum) {
  return unum == 11 ? kLineUpLast : kLineUp[unum >= 1 && unum <= 10 ? unum : 0];
}

// Index 0 serves numbers outside 1 to 11. Number 9 starts 0.6 m from the centre because it is the
// one that takes the own kick-off.
const Vector3f kKickOffSpots[12] = {
    Vector3f(-20, -30, 0), Vector3f(-51, 0, 0),   Vector3f(-30, 14, 0), Vector3f(-33, 5, 0),
    Vector3f(-33, -5, 0),  Vector3f(-30, -14, 0), Vector3f(-14, 0, 0),  Vector3f(-10, 15, 0),
    Vector3f(-10, -15, 0), Vector3f(-0.6f, 0, 0), Vector3f(-3, 18, 0),  Vector3f(-3, -18, 0),
};

// The kicks tried along the direction the ball lies in.
const pitch::KickSetting kKicks[] = {
    {0, 16}, {0, 25}, {0, 40}, {0, 60}, {0, 80}, {0, 100}, {15, 100}, {25, 80}, {30, 100}, {45, 100},
};
constexpr int kKickCount = sizeof kKicks / sizeof kKicks[0];
constexpr int kFirstFirmKick = 2;  // the kicks before it are dribbles

// The kicks tried towards each candidate direction while planning.
const pitch::KickSetting kPlanShots[] = {{0, 100}, {12, 100}, {25, 100}};
constexpr int kPlanShotCount = sizeof kPlanShots / sizeof kPlanShots[0];

constexpr float kBehindBall = 0.42f;   // the kick point, behind the ball's centre
constexpr float kRoundRadius = 0.65f;  // the way round the ball

float Flat(const Vector3f& v) { return std::sqrt(v.x() * v.x() + v.y() * v.y()); }

Vector3f Ground(const Vector3f& v) { return Vector3f(v.x(), v.y(), 0); }

bool Finite(const Vector3f& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The unit vector of `v` across the ground; `fallback` for one too short.
Vector3f Direction(const Vector3f& v, const Vector3f& fallback) {
  const float l = Flat(v);
  // Written as a negation so that a NaN length also takes the fallback; dividing by a tiny or
  // infinite length would give a useless direction.
  if (!(l > 1e-4f) || !std::isfinite(l)) return fallback;
  return Vector3f(v.x() / l, v.y() / l, 0);
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// A plan age of 1000 stands for "no plan": it is past both replanning limits, 3 on the way to the
// ball and 2 at the ball, so the first use computes a fresh one.
Striker::Striker()
    : mPlay(kStrikerPlay),
      mMe(0, 0, 0),
      mMyVel(0, 0, 0),
      mHaveMe(false),
      mBall{Vector3f(0, 0, pitch::kBallRadius), Vector3f(0, 0, 0)},
      mLastBallSeen(0, 0, 0),
      mHaveBall(false),
      mBallRel(0, 0, 0),
      mMateUnum{},
      mMyIndex(-1),
      mPathLength(0),
      mMateSteps{},
      mOpponentSteps(0),
      mChasing(false),
      mSetPlayTurns(0),
      mLastMode(-1),
      mPlanDir(1, 0, 0),
      mPlanValue(0),
      mPlanAge(1000) {
  for (Vector3f& p : mPath) p = Vector3f(0, 0, 0);
}

Striker::~Striker() = default;

Vector3f Striker::KickOffPosition(int unum) { return kKickOffSpots[unum >= 1 && unum <= 11 ? unum : 0]; }

// Built anew for each decision, so a number changed by a script counts from the next one.
pitch::Values Striker::MakeValues() const {
  pitch::Values v;
  v.goal = mPlay.Float(SP_ValueGoal);
  v.goalMargin = mPlay.Float(SP_GoalMargin);
  v.progress = mPlay.Float(SP_ValueProgress);
  v.nearGoal = mPlay.Float(SP_ValueNearGoal);
  v.shotRange = mPlay.Float(SP_ShotRange);
  v.safety = mPlay.Float(SP_ValueSafety);
  v.lost = mPlay.Float(SP_ValueLost);
  v.out = mPlay.Float(SP_ValueOut);
  return v;
}

// The mates include the player himself, since Perceive lists him among them; code that wants only
// the others must skip mMyIndex.
pitch::Scene Striker::MakeScene() const {
  pitch::Scene scene;
  scene.mates = mMates;
  scene.opponents = mOpponents;
  scene.mateReach.delay = mPlay.Float(SP_MateDelay);
  scene.opponentReach.delay = mPlay.Float(SP_OpponentDelay);
  return scene;
}

void Striker::Behave() {
  if (!mWM) {
    GetLog()->Error() << "ERROR: (Striker) no world model, cannot decide\n";
    return;
  }
  const TeamIndex team = mWM->GetMyTeam();
  if (team != TI_LEFT && team != TI_RIGHT) return;
  const int mode = static_cast<int>(mWM->GetPlayMode());
  // A new mode restarts the set-play clock and drops the plan. The clock reads 0 on the first turn
  // of a mode, so a patience of 40 runs out on the 41st; the cap of 1000 is far above the largest
  // patience a script may set, 60.
  if (mode != mLastMode) {
    mSetPlayTurns = 0;
    mLastMode = mode;
    mPlanAge = 1000;
  } else if (mSetPlayTurns < 1000) {
    ++mSetPlayTurns;
  }
  const bool left = team == TI_LEFT;
  const int myKickOff = left ? PM_KickOff_Left : PM_KickOff_Right;
  const int myKickIn = left ? PM_KickIn_Left : PM_KickIn_Right;
  Perceive(mode == PM_PlayOn);

  switch (mode) {
    case PM_BeforeKickOff:
      BeforeKickOff();
      break;
    case PM_PlayOn:
      PlayTurn(true, false);
      break;
    case PM_KickOff_Left:
    case PM_KickOff_Right:
      if (mode == myKickOff) {
        // At the own kick-off the other players still take their turn, but may not choose
        // themselves for the ball.
        PlayTurn(mWM->GetTeamUnum() == 9, true);
      } else {
        TheirSetPlay();
      }
      break;
    case PM_KickIn_Left:
    case PM_KickIn_Right:
      if (mode == myKickIn) {
        PlayTurn(true, true);
      } else {
        TheirSetPlay();
      }
      break;
    default:
      SendDrive(Vector3f(0, 0, 0));
      break;
  }
}

void Striker::Perceive(bool playOn) {
  WorldModel& wm = *mWM;
  const Vector3f seenMe = wm.GetMyPosition();
  // Own position: predicted from the drive, pulled towards what is seen.
  if (!Finite(seenMe)) {
    // nothing to learn from this message
  } else if (!mHaveMe || Flat(seenMe - (mMe + mMyVel * pitch::kDt)) > 1.0f) {
    mMe = Ground(seenMe);
    mHaveMe = true;
  } else {
    const Vector3f predicted = mMe + mMyVel * pitch::kDt;
    mMe = Ground(predicted + (seenMe - predicted) * 0.3f);
  }

  const Vector3f rel = wm.GetObjectPosition(WorldModel::VO_BALL) - seenMe;
  mBallRel = Finite(rel) ? rel : Vector3f(10, 10, 0);
  // The ball's centre: the eye is kBodyRadius above the own centre on the ground.
  const Vector3f seenBall = mMe + mBallRel + Vector3f(0, 0, pitch::kBodyRadius);
  // Outside open play the ball counts as lying still where it is seen. Without an earlier sighting
  // there is also nothing to predict from.
  if (!playOn || !mHaveBall) {
    mBall.pos = seenBall;
    mBall.vel = Vector3f(0, 0, 0);
    if (!playOn) mBall.pos.z() = pitch::kBallRadius;
  } else {
    pitch::Ball predicted = mBall;
    pitch::StepBall(&predicted);
    const Vector3f miss = seenBall - predicted.pos;
    // Sightings get less exact with distance, so the allowance grows: 0.45 m for a ball 10 m away,
    // 0.65 m at 30 m.
    const float tolerance = 0.35f + 0.01f * Flat(mBallRel);
    if (miss.Length() > tolerance) {
      // Kicked or bounced off somebody: start again from the last two sightings.
      mBall.vel = (seenBall - mLastBallSeen) / pitch::kDt;
      mBall.pos = seenBall;
    } else {
      // A small miss is treated as noise and corrected in part. With steps of 0.1 s, a miss of 0.2
      // m moves the position by 0.08 m and the velocity by 0.5 m/s.
      mBall.pos = predicted.pos + miss * 0.4f;
      mBall.vel = predicted.vel + miss * (0.25f / pitch::kDt);
    }
    // A low ball with little vertical speed is put on the ground; otherwise noise in the seen
    // height would be predicted as small hops.
    if (mBall.pos.z() < 0.2f && std::fabs(mBall.vel.z()) < 1.0f) {
      mBall.pos.z() = pitch::kBallRadius;
      mBall.vel.z() = 0;
    }
    // A bad sighting can yield an absurd velocity in the restart above; a resting ball is then the
    // better start for the path prediction.
    if (Flat(mBall.vel) > 20 || !Finite(mBall.vel)) mBall.vel = Vector3f(0, 0, 0);
  }
  if (!Finite(mBall.pos)) mBall.pos = Vector3f(0, 0, pitch::kBallRadius);
  // Must follow the restart above, which needs the sighting of the turn before.
  mLastBallSeen = seenBall;
  mHaveBall = true;

  // Index i means the same player in mMates, mMateUnum and mMateSteps, so the three are filled
  // together. The own player is listed from its own estimate, seen or not; mMyIndex stays -1 only
  // if its number is not 1 to 11, and PlayTurn then just stops.
  mMates.count = 0;
  mMyIndex = -1;
  const int myUnum = wm.GetTeamUnum();
  for (int n = 1; n <= 11; ++n) {
    const auto obj = static_cast<WorldModel::VisionObject>(WorldModel::VO_OUR1 + n - 1);
    Vector3f p;
    if (n == myUnum) {
      p = mMe;
      mMyIndex = mMates.count;
    } else if (wm.IsSeen(obj)) {
      p = wm.GetObjectPosition(obj);
      if (!Finite(p)) continue;
    } else {
      continue;
    }
    mMateUnum[mMates.count] = n;
    mMates.Add(p.x(), p.y());
  }
  mOpponents.count = 0;
  for (int n = 1; n <= 11; ++n) {
    const auto obj = static_cast<WorldModel::VisionObject>(WorldModel::VO_OPP1 + n - 1);
    if (!wm.IsSeen(obj)) continue;
    const Vector3f p = wm.GetObjectPosition(obj);
    if (Finite(p)) mOpponents.Add(p.x(), p.y());
  }

  // The ball's way and who meets it when.
  mPathLength = pitch::PredictPath(mBall, mPath, pitch::kHorizon);
  const pitch::Reach mateReach{0.7f, 0.9f, 0.5f};
  for (int i = 0; i < mMates.count; ++i) {
    pitch::Team one;
    one.Add(mMates.x[i], mMates.y[i]);
    // Each mate is timed alone, as PlayTurn has to compare them one by one. One that meets the
    // ball nowhere on the path is charged the whole path plus the run to its last point: 30 steps
    // of path and 12 of running make 42.
    int steps = pitch::FirstReach(one, mPath, mPathLength, mateReach, nullptr);
    if (steps > mPathLength) {
      steps = mPathLength + pitch::StepsTo(one.x[0], one.y[0], mPath[mPathLength - 1], mateReach);
    }
    // Within reach now.
    const float dx = mMates.x[i] - mBall.pos.x();
    const float dy = mMates.y[i] - mBall.pos.y();
    // Zero steps makes PathAt return the ball's present place instead of a later point on its
    // path.
    if (dx * dx + dy * dy < 0.7f * 0.7f) steps = 0;
    mMateSteps[i] = steps;
  }
  const pitch::Reach opponentReach{0.7f, 0.9f, 0.0f};
  mOpponentSteps = pitch::FirstReach(mOpponents, mPath, mPathLength, opponentReach, nullptr);
  if (mOpponentSteps > mPathLength) {
    // If no opponent is listed, 1000 stays and the own side counts as first to the ball.
    int least = 1000;
    for (int i = 0; i < mOpponents.count; ++i) {
      const int s = pitch::StepsTo(mOpponents.x[i], mOpponents.y[i], mPath[mPathLength - 1], opponentReach);
      if (s < least) least = s;
    }
    mOpponentSteps = mPathLength + least;
  }
}

// Step 1 is the first predicted point, so step 3 reads mPath[2]. Fewer than 1 means the ball now,
// and steps past the end stay at the last point.
Vector3f Striker::PathAt(int steps) const {
  if (steps < 1 || mPathLength < 1) return mBall.pos;
  return mPath[(steps > mPathLength ? mPathLength : steps) - 1];
}

// Runs after Perceive in the same turn, so clearing the two flags acts on the next one: the own
// position is then taken as seen after the beam, and the ball starts without a velocity from
// before it.
void Striker::BeforeKickOff() {
  mChasing = false;
  mHaveBall = false;
  Beam(KickOffPosition(mWM->GetTeamUnum()));
  mMyVel = Vector3f(0, 0, 0);
  mHaveMe = false;
  SendDrive(Vector3f(0, 0, 0));
}

void Striker::PlayTurn(bool mayKick, bool setPlay) {
  if (mMyIndex < 0) {
    SendDrive(Vector3f(0, 0, 0));
    return;
  }
  const int myUnum = mWM->GetTeamUnum();
  // Who of the own side goes for the ball: the quickest, the goalkeeper only
  // for balls it meets near its goal. At a kick-off only number 9 may kick.
  const float zoneX = mPlay.Float(SP_KeeperZoneX);
  const int hysteresis = static_cast<int>(mPlay.Float(SP_ChaseHysteresis));
  int best = -1;
  int bestSteps = 0;
  int mateBest = 100000;
  for (int i = 0; i < mMates.count; ++i) {
    const int unum = mMateUnum[i];
    int steps = mMateSteps[i];
    if (!mayKick && i == mMyIndex) continue;
    if (mWM->GetPlayMode() == PM_KickOff_Left || mWM->GetPlayMode() == PM_KickOff_Right) {
      if (unum != 9) continue;
    }
    // Skipping a goalkeeper outside its zone also keeps its time out of mateBest, so a ball only
    // it could win does not count as an attack.
    if (unum == 1) {
      const Vector3f at = PathAt(steps);
      if (at.x() > zoneX || std::fabs(at.y()) > 20) continue;
    }
    // With a hysteresis of 2, a chaser 10 steps away counts as 8: a mate at 9 does not take over,
    // one at 7 does. This stops two players with similar times from swapping the ball between them
    // every turn.
    if (i == mMyIndex && mChasing) steps -= hysteresis;
    if (steps < mateBest) mateBest = steps;
    // Equal times go to the lower number, so players who see the same times settle on the same
    // one.
    if (best < 0 || steps < bestSteps || (steps == bestSteps && unum < mMateUnum[best])) {
      best = i;
      bestSteps = steps;
    }
  }
  mChasing = best == mMyIndex && best >= 0;
  const bool attacking = mateBest < mOpponentSteps;

  if (!mChasing) {
    // A player that stops chasing drops its plan, which was made for another situation.
    mPlanAge = 1000;
    if (myUnum == 1) {
      KeepGoal();
    } else {
      TakePosition(attacking);
    }
    return;
  }
  const float reach = mPlay.Float(SP_KickReach);
  // Uses the ball as seen, not the filtered estimate, and the length includes height, so a ball
  // high overhead is not kicked at.
  if (mBallRel.Length() <= reach) {
    PlayBall(setPlay);
    return;
  }
  // Meet the ball: where my reach first touches its path.
  const int steps = mMateSteps[mMyIndex];
  const Vector3f meet = PathAt(steps);
  // The ball's velocity is matched only when it is within reach now. A meeting point further along
  // the path is a fixed place to run to.
  const Vector3f meetVel = steps < 1 ? mBall.vel : Vector3f(0, 0, 0);
  Vector3f dir = Direction(Vector3f(pitch::kHalfLength, 0, 0) - meet, Vector3f(1, 0, 0));
  // From further off the direction hardly matters yet, so the goal direction serves and the costly
  // planning is left out. Nearer, a plan is kept for three more turns and remade on the fourth.
  if (Flat(meet - mMe) < 3.0f) {
    if (mPlanAge >= 3) {
      float value = 0;
      mPlanDir = PlanDirection(meet, MakeScene(), MakeValues(), &value);
      mPlanValue = value;
      mPlanAge = 0;
    } else {
      ++mPlanAge;
    }
    dir = mPlanDir;
  }
  Intercept(meet, meetVel, dir);
}

// A kick sends the ball along the line from the player to it, so the choice is between the best
// kick from here and walking round to where the planned direction is open.
void Striker::PlayBall(bool setPlay) {
  const pitch::Values values = MakeValues();
  const pitch::Scene scene = MakeScene();
  const Vector3f dir = Direction(mBallRel, Vector3f(1, 0, 0));
  // Soft kicks only forwards: a dribble elsewhere only wastes time.
  const Vector3f toGoal = Direction(Vector3f(pitch::kHalfLength, 0, 0) - mBall.pos, Vector3f(1, 0, 0));
  // A dot product above 0.6 means the ball lies within about 53 degrees of the goal direction.
  const int first = dir.x() * toGoal.x() + dir.y() * toGoal.y() > 0.6f ? 0 : kFirstFirmKick;
  int best = 0;
  pitch::Outcome now =
      pitch::ChooseKick(scene, mBall.pos, dir, kKicks + first, kKickCount - first, values, &best);
  // ChooseKick counts from the start of the slice it was given. With the dribbles skipped, its
  // index 1 is kKicks[3], the kick of power 60.
  best += first;
  // An opponent close enough to play the ball first: kick at once.
  const float pressure = mPlay.Float(SP_PressureSteps);
  bool pressed = false;
  const float pressureReach = 0.8f + pitch::kRunStep * pressure;
  for (int i = 0; i < mOpponents.count; ++i) {
    const float dx = mOpponents.x[i] - mBall.pos.x();
    const float dy = mOpponents.y[i] - mBall.pos.y();
    if (dx * dx + dy * dy <= pressureReach * pressureReach) pressed = true;
  }
  const bool patienceOver = setPlay && static_cast<float>(mSetPlayTurns) >= mPlay.Float(SP_SetPlayPatience);
  if (mPlanAge >= 2) {
    float value = 0;
    mPlanDir = PlanDirection(mBall.pos, scene, values, &value);
    mPlanValue = value;
    mPlanAge = 0;
  } else {
    ++mPlanAge;
  }
  // 0.94 is the cosine of about 20 degrees: near enough to the planned direction to kick.
  const bool onPlan = dir.x() * mPlanDir.x() + dir.y() * mPlanDir.y() > 0.94f;
  // With a gain of 3, a plan worth 20 is dropped for a kick worth 17 now, while one worth 16 sends
  // the player round the ball. Pressure, patience and a good line each override the comparison.
  if (pressed || patienceOver || onPlan || now.value + mPlay.Float(SP_RepositionGain) >= mPlanValue) {
    Kick(kKicks[best].angle, kKicks[best].power);
    // Follow the ball.
    DriveTo(Ground(now.where - dir * kBehindBall), Vector3f(0, 0, 0), 3);
    return;
  }
  Intercept(mBall.pos, mBall.vel, mPlanDir);
}

// Tries shots, then passes, then dribbles. Only a strictly better value replaces the best so far,
// so on a tie the earlier candidate wins.
Vector3f Striker::PlanDirection(const Vector3f& ball, const pitch::Scene& scene, const pitch::Values& values,
                                float* value) {
  Vector3f bestDir = Direction(Vector3f(pitch::kHalfLength, 0, 0) - ball, Vector3f(1, 0, 0));
  float bestValue = -1e9f;
  auto consider = [&](const Vector3f& dir, const pitch::KickSetting* settings, int count) {
    int index = 0;
    const pitch::Outcome o = pitch::ChooseKick(scene, ball, dir, settings, count, values, &index);
    if (o.value > bestValue) {
      bestValue = o.value;
      bestDir = dir;
    }
  };
  // Shots at three points of the goal mouth.
  for (float y : {-2.4f, 0.0f, 2.4f}) {
    consider(Direction(Vector3f(pitch::kHalfLength, y, 0) - ball, bestDir), kPlanShots, kPlanShotCount);
  }
  // Passes to each team mate, a little ahead of it, on the ground at a
  // power that gets there, or lofted.
  for (int i = 0; i < mMates.count; ++i) {
    if (i == mMyIndex) continue;
    const Vector3f to = Vector3f(mMates.x[i] + 2, mMates.y[i], 0) - ball;
    const float d = Flat(to);
    if (d < 4 || d > 40) continue;
    // The speed asked for grows with distance: for 20 m it is 3 + 12.4 = 15.4 along the ground and
    // 2 + 10 = 12 lofted. Dividing by kSpeedPerPower makes it a power, held to 0 to 100.
    const pitch::KickSetting pass[2] = {{0, Clamp((3 + 0.62f * d) / pitch::kSpeedPerPower, 0, 100)},
                                        {25, Clamp((2 + 0.5f * d) / pitch::kSpeedPerPower, 0, 100)}};
    consider(Direction(to, bestDir), pass, 2);
  }
  // Dribbles: a soft kick ahead and to either side of ahead.
  static const pitch::KickSetting kDribble[1] = {{0, 22}};
  // The angles are in radians, about 34 degrees to each side, and are measured from the x axis
  // rather than from the line to the goal.
  for (float a : {-0.6f, 0.0f, 0.6f}) {
    consider(Vector3f(std::cos(a), std::sin(a), 0), kDribble, 1);
  }
  *value = bestValue;
  return bestDir;
}

void Striker::Intercept(const Vector3f& ball, const Vector3f& ballVel, const Vector3f& dir) {
  const Vector3f kickPoint = Ground(ball - dir * kBehindBall);
  const Vector3f r = Ground(mMe - ball);
  // How far the player is past the ball along the kick direction; negative means behind it, where
  // a kick goes the right way.
  const float along = r.x() * dir.x() + r.y() * dir.y();
  const float distance = Flat(r);
  if (distance > 2.5f) {
    DriveTo(kickPoint, Vector3f(0, 0, 0), 3);
    return;
  }
  if (along > -0.2f) {
    // On the wrong side: round the ball, on the side the player is on.
    const float cross = dir.x() * r.y() - dir.y() * r.x();
    const float side = cross >= 0 ? 1.0f : -1.0f;
    const Vector3f perp(-dir.y() * side, dir.x() * side, 0);
    const Vector3f way = Ground(ball + perp * kRoundRadius - dir * (along > 0.3f ? 0.0f : 0.3f));
    DriveTo(way, Ground(ballVel), 3);
    return;
  }
  DriveTo(kickPoint, Ground(ballVel), 3);
}

void Striker::TakePosition(bool attacking) {
  const int unum = mWM->GetTeamUnum();
  const Place& place = LineUp(unum);
  const Vector3f ball = mBall.pos;
  // Number 6 with default numbers, the ball at (20, 10) and its side attacking: x = -14 + 11 + 8 =
  // 5 and y = 0 + 3 = 3.
  float x = place.x + mPlay.Float(SP_AttractX) * ball.x() + (attacking ? mPlay.Float(SP_AttackShift) : 0);
  x = Clamp(x, place.minX, place.maxX);
  const float y = Clamp(place.y + mPlay.Float(SP_AttractY) * ball.y(), -32, 32);
  // Defenders stay goal-side of the ball.
  if (unum >= 2 && unum <= 5 && x > ball.x() - 2) x = Clamp(ball.x() - 2, -50, place.maxX);
  DriveTo(Vector3f(x, y, 0), Vector3f(0, 0, 0), 3);
}

void Striker::KeepGoal() {
  const Vector3f goal(-pitch::kHalfLength, 0, 0);
  Vector3f ball = mBall.pos;
  // A ball on its way into the goal: stand where it crosses.
  for (int k = 0; k < mPathLength; ++k) {
    // Only the first point near the goal line counts. If it is wide of the goal, the search ends
    // and the keeper lines up with the ball where it is now.
    if (mPath[k].x() < -pitch::kHalfLength + 1.5f) {
      if (std::fabs(mPath[k].y()) < pitch::kGoalHalfWidth + 1) ball = mPath[k];
      break;
    }
  }
  const Vector3f toBall = Direction(ball - goal, Vector3f(1, 0, 0));
  Vector3f at = goal + toBall * mPlay.Float(SP_KeeperOut);
  // Holds the keeper in front of the goal even when the ball's point lies behind the goal's
  // centre, or keeper_out is set to its largest value.
  at = Vector3f(Clamp(at.x(), -52.2f, -40), Clamp(at.y(), -3.3f, 3.3f), 0);
  DriveTo(at, Vector3f(0, 0, 0), 3);
}

void Striker::TheirSetPlay() {
  mChasing = false;
  const int unum = mWM->GetTeamUnum();
  if (unum == 1) {
    KeepGoal();
    return;
  }
  // The quickest field player waits beside the ball on the side of the own goal.
  int best = -1;
  for (int i = 0; i < mMates.count; ++i) {
    if (mMateUnum[i] == 1) continue;
    if (best < 0 || mMateSteps[i] < mMateSteps[best]) best = i;
  }
  // The test for best >= 0 is needed: with no field player listed and no own index, both would be
  // -1 and match.
  if (best == mMyIndex && best >= 0) {
    const Vector3f goal(-pitch::kHalfLength, 0, 0);
    const Vector3f toGoal = Direction(goal - mBall.pos, Vector3f(-1, 0, 0));
    DriveTo(Ground(mBall.pos + toGoal * 1.2f), Vector3f(0, 0, 0), 3);
    return;
  }
  TakePosition(false);
}

// Both limits scale the whole vector, so the direction is kept. From rest with a gap of 0.5 m and
// steps of 0.1 s, the wish is 3 m/s, which would take a force of 150; cut to 100, it gives 2 m/s
// after this step.
void Striker::DriveTo(const Vector3f& target, const Vector3f& targetVel, float speed) {
  // One step of the body: v' = 0.6 v + 0.02 F. Ask for the velocity that
  // closes half the gap this step, plus the target's own.
  const Vector3f gap = Ground(target - mMe);
  Vector3f want = gap * (0.6f / pitch::kDt) + targetVel;
  const float l = Flat(want);
  if (l > speed) want = want * (speed / l);
  Vector3f force = (want - mMyVel * 0.6f) / 0.02f;
  const float f = Flat(force);
  if (f > 100) force = force * (100 / f);
  SendDrive(force);
}

// Goes with one turn each: it advances mMyVel by one step, which the next Perceive uses to predict
// the own position. A second call in a turn would advance it twice, and a direct call to Drive not
// at all. The estimate also moves on when Drive finds the force unchanged and sends nothing.
void Striker::SendDrive(const Vector3f& force) {
  Vector3f f = Finite(force) ? Ground(force) : Vector3f(0, 0, 0);
  const float l = Flat(f);
  if (l > 100) f = f * (100 / l);
  Drive(f);
  Vector3f v = mMyVel * 0.6f + f * 0.02f;
  const float s = Flat(v);
  if (s > 3) v = v * (3 / s);
  mMyVel = Finite(v) ? v : Vector3f(0, 0, 0);
}
