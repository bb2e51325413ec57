/*
 * Predicts a ball's motion in fixed time steps and puts a value on what a kick leads to. One step
 * function advances the ball; both the path predictor and the kick judge run on it, so they agree
 * on where the ball will be. The judge tests each step for a crossed line first and for players in
 * reach second, then compares running times if nobody has met the ball. The chooser turns each
 * candidate setting into a velocity, has it judged and keeps the highest value. No state is kept
 * between calls.
 */
#include "pitch.h"

#include <cmath>

using tesk::Vector3f;

namespace pitch {

namespace {

constexpr float kGravity = 9.81f;
// Both drags are fractions of speed lost per second: with kDt, a step keeps 99 % of the speed in
// the air and 94 % on the ground.
constexpr float kAirDrag = 0.1f;
constexpr float kRollDrag = 0.6f;
constexpr float kStopSpeed = 0.05f;
constexpr float kBounceSpeed = 1.5f;
constexpr float kBounceKeep = 0.5f;
constexpr float kGrip = 0.85f;
constexpr float kMaxKickAngle = 50;
constexpr float kMaxKickPower = 100;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Where along a step from a to b the line is crossed, as a fraction.
float Crossing(float a, float b, float line) { return a == b ? 1 : Clamp((line - a) / (b - a), 0, 1); }

// How far the nearest player of `team` is short of reaching `at` in `k`
// steps (positive: out of reach by that much), at most `cap`.
float Shortfall(const Team& team, const Vector3f& at, int k, const Reach& reach, float cap) {
  // Starting from the cap also covers an empty team, which counts as fully `cap` short.
  float least = cap;
  const float run = reach.reach + RunDistance(k, reach.delay);
  for (int i = 0; i < team.count; ++i) {
    const float dx = team.x[i] - at.x();
    const float dy = team.y[i] - at.y();
    const float gap = std::sqrt(dx * dx + dy * dy) - run;
    if (gap < least) least = gap;
  }
  return least;
}

// Whether some player of `team` can be within reach of `at` in `k` steps.
bool Reaches(const Team& team, const Vector3f& at, int k, const Reach& reach) {
  const float r = reach.reach + RunDistance(k, reach.delay);
  const float r2 = r * r;
  for (int i = 0; i < team.count; ++i) {
    const float dx = team.x[i] - at.x();
    const float dy = team.y[i] - at.y();
    if (dx * dx + dy * dy <= r2) return true;
  }
  return false;
}

}  // namespace

void StepBall(Ball* ball) {
  Vector3f v = ball->vel;
  // A ball on the ground with upward speed takes the flight branch, so a lofted kick can leave the
  // ground.
  if (ball->pos.z() <= kBallRadius && v.z() <= 0) {
    const float k = 1 - kRollDrag * kDt;
    v = Vector3f(v.x() * k, v.y() * k, 0);
    // Scaling alone would only shrink the speed; setting it to exactly zero is what lets the
    // callers' comparisons with 0 detect rest.
    if (v.x() * v.x() + v.y() * v.y() < kStopSpeed * kStopSpeed) v = Vector3f(0, 0, 0);
  } else {
    v.z() = v.z() - kGravity * kDt;
    v = v * (1 - kAirDrag * kDt);
  }
  ball->pos = ball->pos + v * kDt;
  if (ball->pos.z() < kBallRadius) {
    ball->pos.z() = kBallRadius;
    // A fall at 4 m/s rebounds at 2 m/s and keeps 85 % of the ground speed; at 1.5 m/s or slower
    // the ball stays down and rolls from the next step.
    if (v.z() < -kBounceSpeed) {
      v = Vector3f(v.x() * kGrip, v.y() * kGrip, -v.z() * kBounceKeep);
    } else {
      v.z() = 0;
    }
  }
  ball->vel = v;
}

Vector3f KickVelocity(const Vector3f& dir, float angle, float power) {
  const double rad = static_cast<double>(Clamp(angle, 0, kMaxKickAngle)) * 0.017453292519943295;
  const float speed = Clamp(power, 0, kMaxKickPower) * kSpeedPerPower;
  const float along = static_cast<float>(std::cos(rad)) * speed;
  const float up = static_cast<float>(std::sin(rad)) * speed;
  return Vector3f(dir.x() * along, dir.y() * along, up);
}

// The ball is taken by value, so the caller's ball stays unmoved; `path` needs room for the
// smaller of `steps` and kHorizon.
int PredictPath(Ball ball, Vector3f* path, int steps) {
  if (steps > kHorizon) steps = kHorizon;
  for (int k = 0; k < steps; ++k) {
    StepBall(&ball);
    path[k] = ball.pos;
    if (ball.vel.x() == 0 && ball.vel.y() == 0 && ball.vel.z() == 0) return k + 1;
  }
  return steps;
}

int FirstReach(const Team& team, const Vector3f* path, int steps, const Reach& reach, int* who) {
  for (int k = 1; k <= steps; ++k) {
    const Vector3f& at = path[k - 1];
    // A ball too high to play passes over everyone at this step but may be reached later as it
    // drops.
    if (at.z() > reach.height) continue;
    const float r = reach.reach + RunDistance(k, reach.delay);
    const float r2 = r * r;
    for (int i = 0; i < team.count; ++i) {
      const float dx = team.x[i] - at.x();
      const float dy = team.y[i] - at.y();
      if (dx * dx + dy * dy <= r2) {
        if (who != nullptr) *who = i;
        return k;
      }
    }
  }
  if (who != nullptr) *who = -1;
  return steps + 1;
}

int StepsTo(float x, float y, const Vector3f& at, const Reach& reach) {
  const float dx = x - at.x();
  const float dy = y - at.y();
  const float way = std::sqrt(dx * dx + dy * dy) - reach.reach;
  if (way <= 0) return 0;
  // With the default reach, a player 3.6 m away has 2.9 m to run: 9.67 steps plus 1 of delay,
  // rounded up to 11.
  const float steps = std::ceil(way / kRunStep + reach.delay);
  return steps < 1000 ? static_cast<int>(steps) : 1000;
}

float PositionValue(const Vector3f& at, const Values& values) {
  const float dx = kHalfLength - at.x();
  const float toGoal = std::sqrt(dx * dx + at.y() * at.y());
  const float near = values.shotRange - toGoal;
  return values.progress * at.x() + (near > 0 ? values.nearGoal * near : 0);
}

namespace {

Outcome Make(Outcome::Kind kind, int steps, const Vector3f& where, float value) {
  Outcome o;
  o.kind = kind;
  o.steps = steps;
  o.where = where;
  o.value = value;
  return o;
}

float LostValue(const Vector3f& at, const Values& values) {
  return -values.lost + values.lostProgress * at.x();
}

// The own side plays the ball at `at` after `k` steps; opponents reach it
// `oppK` steps in (the same step: a contested ball, half lost).
Outcome Possession(const Scene& scene, const Vector3f& at, int k, int oppK, const Values& values) {
  const float shortfall = Shortfall(scene.opponents, at, k, scene.opponentReach, values.safetyCap);
  const float pass = PositionValue(at, values) + values.safety * (shortfall > 0 ? shortfall : 0);
  // A contested ball at midfield with the default weights is worth half of 0 - 40, that is -20.
  if (oppK <= k) return Make(Outcome::kLost, k, at, 0.5f * (pass + LostValue(at, values)));
  return Make(Outcome::kPass, k, at, pass);
}

}  // namespace

Outcome JudgeKick(const Scene& scene, const Vector3f& from, const Vector3f& velocity, const Values& values) {
  Ball ball{from, velocity};
  const float lineX = kHalfLength + kBallRadius;
  const float lineY = kHalfWidth + kBallRadius;
  for (int k = 1; k <= kHorizon; ++k) {
    const Vector3f before = ball.pos;
    StepBall(&ball);
    const Vector3f& at = ball.pos;
    if (at.x() > lineX || at.x() < -lineX) {
      const float sx = at.x() > 0 ? 1.0f : -1.0f;
      // The ball can move over a metre in a step, so height and width are taken where it crosses
      // the line. From (52, 3.0) to (53.5, 3.6), t is about 0.41 and y about 3.24, inside the
      // default limit of 3.26, though the end point is not.
      const float t = Crossing(before.x(), at.x(), sx * lineX);
      const float y = before.y() + t * (at.y() - before.y());
      const float z = before.z() + t * (at.z() - before.z());
      if (sx > 0) {
        if (std::fabs(y) < kGoalHalfWidth - values.goalMargin && z < kGoalHeight - values.goalMargin) {
          return Make(Outcome::kGoal, k, at, values.goal - values.goalPerStep * static_cast<float>(k));
        }
        return Make(Outcome::kOut, k, at, -values.outBehind);
      }
      // Here the margin widens the goal, so a near miss at the own end is already valued as an own
      // goal.
      if (std::fabs(y) < kGoalHalfWidth + values.goalMargin && z < kGoalHeight + values.goalMargin) {
        return Make(Outcome::kOwnGoal, k, at, -2 * values.goal);
      }
      return Make(Outcome::kOut, k, at, -values.ownGoalLine);
    }
    if (at.y() > lineY || at.y() < -lineY) {
      return Make(Outcome::kOut, k, at, -values.out + values.lostProgress * at.x());
    }
    const bool mate = at.z() <= scene.mateReach.height && Reaches(scene.mates, at, k, scene.mateReach);
    const bool opponent =
        at.z() <= scene.opponentReach.height && Reaches(scene.opponents, at, k, scene.opponentReach);
    // k + 1 only says that no opponent is there yet; it is not a computed arrival time.
    if (mate) return Possession(scene, at, k, opponent ? k : k + 1, values);
    if (opponent) return Make(Outcome::kLost, k, at, LostValue(at, values));
    if (ball.vel.x() == 0 && ball.vel.y() == 0 && ball.vel.z() == 0) break;
  }
  // At rest (or beyond the horizon) with nobody there yet: whoever runs to it first.
  int mateK = 1000;
  for (int i = 0; i < scene.mates.count; ++i) {
    const int s = StepsTo(scene.mates.x[i], scene.mates.y[i], ball.pos, scene.mateReach);
    if (s < mateK) mateK = s;
  }
  int oppK = 1000;
  for (int i = 0; i < scene.opponents.count; ++i) {
    const int s = StepsTo(scene.opponents.x[i], scene.opponents.y[i], ball.pos, scene.opponentReach);
    if (s < oppK) oppK = s;
  }
  // A tie goes to the opponents, as does a scene in which both sides stay at the 1000-step limit.
  if (mateK < oppK) return Possession(scene, ball.pos, mateK, oppK, values);
  return Make(Outcome::kLost, oppK, ball.pos, LostValue(ball.pos, values));
}

Outcome ChooseKick(const Scene& scene, const Vector3f& from, const Vector3f& dir, const KickSetting* settings,
                   int count, const Values& values, int* best) {
  Outcome top;
  *best = -1;
  for (int i = 0; i < count; ++i) {
    const Outcome o = JudgeKick(scene, from, KickVelocity(dir, settings[i].angle, settings[i].power), values);
    // The first candidate is taken even if its value is negative; later ones must be strictly
    // better, so ties keep the lower index. With no candidates, `*best` stays -1 and the outcome
    // is kLoose.
    if (*best < 0 || o.value > top.value) {
      top = o;
      *best = i;
    }
  }
  return top;
}

}  // namespace pitch
