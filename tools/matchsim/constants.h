// Every number that shapes a match, in one place.
//
// Units: metres, kilograms, seconds, degrees. The world frame has its origin
// at the centre spot, x along the field towards the right team's goal, y
// across it, z up. Players are spheres resting on the ground; the ball is a
// sphere that flies, bounces and rolls.
#ifndef MATCHSIM_CONSTANTS_H_
#define MATCHSIM_CONSTANTS_H_

namespace matchsim {

// --- Time -------------------------------------------------------------------

/// Simulated time of one cycle: one sensation to every agent, one reply from
/// every agent, one physics step.
constexpr float kCycleSeconds = 0.1f;

// --- Field (announced to the agents in their first sensations) -------------

constexpr float kFieldLength = 105.0f;
constexpr float kFieldWidth = 68.0f;
constexpr float kFieldHeight = 20.0f;  // announced only; nothing flies that high
constexpr float kGoalWidth = 7.32f;    // between the inner sides of the posts
constexpr float kGoalDepth = 2.0f;     // announced only
constexpr float kGoalHeight = 2.44f;   // underside of the crossbar
/// Strip around the field where players may still stand (and take kick-ins).
constexpr float kBorderSize = 4.0f;

// --- Players ----------------------------------------------------------------

constexpr float kAgentRadius = 0.22f;
constexpr float kAgentMass = 75.0f;
/// Longer drive vectors are cut to this length; only x and y push.
constexpr float kMaxDriveForce = 100.0f;
/// Newtons per drive unit: a full drive pushes with 1500 N, 20 m/s^2.
constexpr float kDriveNewtonsPerUnit = 15.0f;
/// Ground friction, newtons per m/s of speed: a player who stops driving
/// keeps 60 % of its speed from one cycle to the next.
constexpr float kPlayerDamping = 300.0f;
/// Speed limit. At full drive a player reaches it in the second cycle and
/// then covers 0.3 m per cycle, the pace the agents' interception estimate
/// assumes.
constexpr float kPlayerTopSpeed = 3.0f;

// --- Ball -------------------------------------------------------------------

constexpr float kBallRadius = 0.111f;
constexpr float kBallMass = 0.4f;
constexpr float kGravity = 9.81f;
/// Fraction of its speed a flying ball loses per second.
constexpr float kBallAirDrag = 0.1f;
/// Fraction of its speed a rolling ball loses per second.
constexpr float kBallRollDrag = 0.6f;
/// A rolling ball slower than this stops.
constexpr float kBallStopSpeed = 0.05f;
/// Vertical speed kept (reversed) when the ball bounces on the ground; a ball
/// that lands slower than kBallBounceMinSpeed starts to roll instead. That
/// speed is above what gravity adds in one cycle, so a ball cannot go on
/// hopping on the spot.
constexpr float kBallRestitution = 0.5f;
constexpr float kBallBounceMinSpeed = 1.5f;
/// Horizontal speed kept at a bounce.
constexpr float kBallBounceGrip = 0.85f;
/// Bounciness of the ball against a player's body.
constexpr float kBallPlayerRestitution = 0.3f;

// --- Kick -------------------------------------------------------------------
//
// A kick has no horizontal direction of its own: the ball leaves along the
// line from the kicker's centre through the ball's centre, raised by the kick
// angle, at a speed proportional to the power.

/// The ball's centre must be at most this far from the kicker's centre, so a
/// foot reaches about 0.47 m beyond the body. An agent standing on its kick
/// point (0.371 m behind the ball) and at most 0.371 m off it is in reach.
constexpr float kKickDistance = 0.8f;
constexpr float kKickMaxPower = 100.0f;
/// Ball speed per power unit: 15 m/s at full power, which sends the ball
/// some 28 m at 10 degrees and 36 m at 30 degrees.
constexpr float kKickSpeedPerPower = 0.15f;
/// Kick angles are cut to 0 to this many degrees above the ground.
constexpr float kKickMaxAngle = 50.0f;

// --- Percepts ----------------------------------------------------------------

/// Percept noise unless --noise says otherwise: Gaussian errors of this many
/// degrees on both angles, and of the same size in radians, relative, on
/// the distance (0.35 %). That is 10 cm across and 10 cm along at 30 m, as
/// far as a third of the field: the ball's width, small beside the 0.8 m a
/// kick reaches, yet enough that two seeds never play the same match.
/// 0 gives exact percepts.
constexpr float kDefaultNoiseDeg = 0.2f;

// --- Referee (in cycles) ------------------------------------------------------

/// The first kick-off: by then every agent has initialised its body (at its
/// sixth sensation) and beamed to its place.
constexpr int kFirstKickOffCycle = 20;
/// Time to line up again after a goal before the next kick-off.
constexpr int kBeforeKickOffCycles = 10;
/// Time the ball stays in the net after a goal.
constexpr int kGoalPauseCycles = 30;
/// A kick-off or kick-in that nobody takes within this time goes on as play-on.
constexpr int kSetPlayTimeoutCycles = 60;
/// A kick-in whose ball goes out again within this many cycles of its kick,
/// nobody else having kicked it, so that the same team would have the next
/// kick-in too, is a repeat (the ball bounced off a player who stands in the
/// way). After kMaxKickInRepeats repeats in a row the next one goes to the
/// other team instead, so that a set play cannot go on for ever.
constexpr int kKickInRepeatCycles = 20;
constexpr int kMaxKickInRepeats = 2;
/// Corner of the goal area, where a ball that the attackers sent over the
/// goal line is put back for the defenders: this far in from the goal line
/// and from the goal posts.
constexpr float kGoalAreaSize = 5.5f;

}  // namespace matchsim

#endif  // MATCHSIM_CONSTANTS_H_
