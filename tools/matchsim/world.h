// The physical world: the players' bodies and the ball, moved one cycle at a
// time. Knows nothing of agents, rules or text; the referee decides what is
// allowed, this unit only makes it happen. All positions are in the world
// frame (constants.h).
#ifndef MATCHSIM_WORLD_H_
#define MATCHSIM_WORLD_H_

#include <vector>

#include "tesk/vector.h"

namespace matchsim {

enum class Side { kLeft = 0, kRight = 1 };

/// +1 for the left side, -1 for the right: a team's own frame is the world
/// frame multiplied by this factor, so each team plays towards its +x.
inline float SideSign(Side side) { return side == Side::kLeft ? 1.0f : -1.0f; }
inline Side OtherSide(Side side) { return side == Side::kLeft ? Side::kRight : Side::kLeft; }
inline int SideIndex(Side side) { return static_cast<int>(side); }

/// One player's body: a sphere resting on the ground.
struct Body {
  Side side = Side::kLeft;
  int unum = 0;
  tesk::Vector3f pos{0.0f, 0.0f, 0.0f};
  tesk::Vector3f vel{0.0f, 0.0f, 0.0f};
  /// Drive force in drive units, world frame, horizontal. It keeps pushing
  /// until it is changed.
  tesk::Vector3f drive{0.0f, 0.0f, 0.0f};
  /// Counts the times the body was moved without travelling (beams), so that
  /// a drawn track can break there.
  int jumps = 0;
};

struct Ball {
  tesk::Vector3f pos{0.0f, 0.0f, 0.0f};
  tesk::Vector3f vel{0.0f, 0.0f, 0.0f};
  int jumps = 0;  // placements by the referee
};

class World {
 public:
  /// An empty field with the ball at rest on the centre spot.
  World();

  /// Adds a body at rest at (x, y) and returns its index, which stays valid
  /// for the life of the world.
  int AddBody(Side side, int unum, float x, float y);

  const std::vector<Body>& bodies() const { return mBodies; }
  const Body& body(int index) const { return mBodies[index]; }
  const Ball& ball() const { return mBall; }
  /// Where the ball was before the last Step().
  const tesk::Vector3f& ballBefore() const { return mBallBefore; }

  /// Sets the drive force from a world-frame vector: the vertical part is
  /// dropped and the rest cut to kMaxDriveForce.
  void SetDrive(int body, const tesk::Vector3f& force);
  /// Puts a body at rest at (x, y), kept inside the area players may use.
  void Teleport(int body, float x, float y);
  /// Stops a body and takes its drive away, for good unless driven again.
  void Halt(int body);

  /// Puts the ball at rest on the ground at (x, y).
  void PlaceBall(float x, float y);
  /// Stops the ball where it is (in the net after a goal).
  void StopBall();

  /// Distance between the body's centre and the ball's centre.
  float BallDistance(int body) const;
  bool InKickReach(int body) const;
  /// Sends the ball away from the body: horizontally along the line from the
  /// body's centre through the ball's, raised by `angleDeg` (cut to 0 to
  /// kKickMaxAngle), at a speed proportional to `power` (cut to 0 to
  /// kKickMaxPower). The ball's velocity is replaced, so a power of 0 stops
  /// it. Does not check the reach; the caller does. Returns the angle and
  /// power as applied, after the cuts.
  struct KickApplied {
    float angleDeg;
    float power;
  };
  KickApplied Kick(int body, float angleDeg, float power);

  /// Advances one cycle: players accelerate and move and push each other
  /// apart, the ball flies or rolls, then it bounces off the bodies it meets
  /// on its way. Contacts are found along the paths of the step, so nothing
  /// passes through anything, however fast. With `ballFixed` (set plays) the
  /// ball does not move and players run into it as into a post.
  void Step(bool ballFixed);

  /// Index of the body that touched the ball last, by kick or collision;
  /// -1 when none has since the world began.
  int lastToucher() const { return mLastToucher; }

 private:
  void MoveBody(Body& body) const;
  void MoveBall();
  void SeparateBodies();
  void BounceBall();
  void StopAtFixedBall(int index);

  std::vector<Body> mBodies;
  /// Where each body was at the start of the step being made: with its
  /// position after the step, the straight path along which contacts are
  /// found.
  std::vector<tesk::Vector3f> mBodyBefore;
  /// Bodies the ball has met in the step being made; each at most once.
  std::vector<char> mTouched;
  Ball mBall;
  tesk::Vector3f mBallBefore{0.0f, 0.0f, 0.0f};
  int mLastToucher = -1;
};

}  // namespace matchsim

#endif  // MATCHSIM_WORLD_H_
