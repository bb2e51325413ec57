// matchsim's ball and running laws as the Striker play predicts with them:
// the ball's flight, bounce and roll step by step, how far a player can run
// in a number of steps, the first step at which a team can play a ball on
// its way, and what a kick comes to (a goal, a pass a team mate reaches
// first, a ball lost, a ball out of play) with a value for each.
//
// Everything is in the own team's frame (the own goal line at x = -52.5),
// in metres and steps of 0.1 s. Fixed arrays only: nothing here allocates.
#ifndef STRIKEL_PITCH_H_
#define STRIKEL_PITCH_H_

#include "tesk/vector.h"

namespace pitch {

constexpr float kDt = 0.1f;
constexpr float kBallRadius = 0.111f;
constexpr float kBodyRadius = 0.22f;
constexpr float kHalfLength = 52.5f;
constexpr float kHalfWidth = 34.0f;
constexpr float kGoalHalfWidth = 3.66f;
constexpr float kGoalHeight = 2.44f;
/// Largest distance between body centre and ball centre at which a kick counts.
constexpr float kKickReach = 0.8f;
/// Ball speed (m/s) per unit of kick power.
constexpr float kSpeedPerPower = 0.15f;
/// A body at full drive covers this much per step once up to speed.
constexpr float kRunStep = 0.3f;
constexpr int kMaxPlayers = 11;
/// The longest ball path predicted, in steps.
constexpr int kHorizon = 60;

struct Ball {
  tesk::Vector3f pos;
  tesk::Vector3f vel;  // m/s
};

/// One step of a ball that touches no body: rolling, flying, bouncing.
void StepBall(Ball* ball);

/// The ball's velocity after a kick of `angle` degrees above the ground and
/// `power` (both cut to the simulator's ranges) along the horizontal unit
/// direction `dir`.
tesk::Vector3f KickVelocity(const tesk::Vector3f& dir, float angle, float power);

/// Where a ball is after each of the next `steps` steps (at most kHorizon):
/// path[k - 1] after k steps. Returns the number written, fewer if the ball
/// comes to rest (the rest is the last point).
int PredictPath(Ball ball, tesk::Vector3f* path, int steps);

/// Distance a player from rest covers in `k` steps, after `delay` steps of
/// reaction (which may be fractional or negative, for a player already on
/// its way).
inline float RunDistance(int k, float delay) {
  const float run = kRunStep * (static_cast<float>(k) - delay);
  return run > 0 ? run : 0;
}

/// The players of one side on the ground (x, y), as structure of arrays.
struct Team {
  float x[kMaxPlayers];
  float y[kMaxPlayers];
  int count = 0;
  void Add(float px, float py) {
    if (count < kMaxPlayers) {
      x[count] = px;
      y[count] = py;
      ++count;
    }
  }
};

/// How a side reaches a ball: the reach across the ground a player needs to
/// play it, the highest ball it can play and its reaction in steps.
struct Reach {
  float reach = 0.7f;
  float height = 0.9f;
  float delay = 1.0f;
};

/// The first step k (1 to `steps`) at which some player of `team` can be
/// within reach of path[k - 1]; `steps` + 1 if none. `*who`, if given, is
/// the index of that player (-1 for none).
int FirstReach(const Team& team, const tesk::Vector3f* path, int steps, const Reach& reach, int* who);

/// Steps a player at (x, y) needs to come within reach of a ball lying at `at`.
int StepsTo(float x, float y, const tesk::Vector3f& at, const Reach& reach);

/// The weights of a kick's outcomes.
struct Values {
  float goal = 100;  // a goal, less `goalPerStep` a step it takes
  float goalPerStep = 0.5f;
  float goalMargin = 0.4f;  // a shot must pass this far inside the posts and under the bar
  float progress = 0.4f;    // per metre of x where the own side gets the ball
  float nearGoal = 1.5f;    // per metre nearer than `shotRange` to the opponent goal
  float shotRange = 30;
  float safety = 2;  // per metre (up to `safetyCap`) the nearest opponent is short
  float safetyCap = 3;
  float lost = 40;  // a ball the opponents get first, plus `lostProgress` per metre of x
  float lostProgress = 0.3f;
  float out = 30;          // a ball the own side sends over the side line
  float outBehind = 8;     // ... over the opponents' goal line (their kick-in at the goal area)
  float ownGoalLine = 70;  // ... over the own goal line (their corner)
};

/// What a kick comes to.
struct Outcome {
  enum Kind { kGoal, kPass, kLost, kOut, kOwnGoal, kLoose };
  Kind kind = kLoose;
  int steps = 0;         // when it happens
  tesk::Vector3f where;  // where the ball is then
  float value = 0;
};

/// The scene a kick is judged in: the players of both sides (the own side
/// with the kicker) and how each side reaches a ball.
struct Scene {
  Team mates;
  Team opponents;
  Reach mateReach;
  Reach opponentReach;
};

/// Follows a ball leaving `from` with `velocity` until a side can play it,
/// it goes out or into a goal, or it comes to rest, and values the result.
Outcome JudgeKick(const Scene& scene, const tesk::Vector3f& from, const tesk::Vector3f& velocity,
                  const Values& values);

/// The value of the own side having the ball at `at` (progress and nearness
/// to the opponent goal).
float PositionValue(const tesk::Vector3f& at, const Values& values);

/// One candidate kick: elevation and power.
struct KickSetting {
  float angle;
  float power;
};

/// The best of `settings` along the horizontal unit direction `dir` from a
/// ball at `from`; `*best` gets its index.
Outcome ChooseKick(const Scene& scene, const tesk::Vector3f& from, const tesk::Vector3f& dir,
                   const KickSetting* settings, int count, const Values& values, int* best);

}  // namespace pitch

#endif  // STRIKEL_PITCH_H_
