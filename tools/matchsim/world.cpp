#include "world.h"

#include <algorithm>
#include <cmath>

#include "constants.h"

namespace matchsim {
namespace {

using tesk::Vector3f;

float Dot(const Vector3f& a, const Vector3f& b) { return a.x() * b.x() + a.y() * b.y() + a.z() * b.z(); }
float HorizontalLength(const Vector3f& v) { return tesk::gSqrt(v.x() * v.x() + v.y() * v.y()); }
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

constexpr float kAreaHalfLength = kFieldLength / 2.0f + kBorderSize;
constexpr float kAreaHalfWidth = kFieldWidth / 2.0f + kBorderSize;

}  // namespace

World::World() { PlaceBall(0.0f, 0.0f); }

int World::AddBody(Side side, int unum, float x, float y) {
  Body body;
  body.side = side;
  body.unum = unum;
  mBodies.push_back(body);
  const int index = static_cast<int>(mBodies.size()) - 1;
  Teleport(index, x, y);
  mBodies[index].jumps = 0;
  return index;
}

void World::SetDrive(int index, const Vector3f& force) {
  Vector3f drive(force.x(), force.y(), 0.0f);
  const float length = HorizontalLength(drive);
  if (std::isinf(length)) {
    // The squares overflow (a drive near the float limit): the direction
    // comes from a copy scaled down to components of at most 1.
    const Vector3f scaled = drive / std::max(std::fabs(drive.x()), std::fabs(drive.y()));
    drive = scaled * (kMaxDriveForce / HorizontalLength(scaled));
  } else if (length > kMaxDriveForce) {
    drive = drive * (kMaxDriveForce / length);
  }
  mBodies[index].drive = drive;
}

void World::Teleport(int index, float x, float y) {
  Body& body = mBodies[index];
  body.pos = Vector3f(Clamp(x, -kAreaHalfLength, kAreaHalfLength), Clamp(y, -kAreaHalfWidth, kAreaHalfWidth),
                      kAgentRadius);
  body.vel = Vector3f(0.0f, 0.0f, 0.0f);
  ++body.jumps;
}

void World::Halt(int index) {
  mBodies[index].vel = Vector3f(0.0f, 0.0f, 0.0f);
  mBodies[index].drive = Vector3f(0.0f, 0.0f, 0.0f);
}

void World::PlaceBall(float x, float y) {
  mBall.pos = Vector3f(x, y, kBallRadius);
  mBall.vel = Vector3f(0.0f, 0.0f, 0.0f);
  mBallBefore = mBall.pos;
  ++mBall.jumps;
}

void World::StopBall() { mBall.vel = Vector3f(0.0f, 0.0f, 0.0f); }

float World::BallDistance(int index) const { return (mBall.pos - mBodies[index].pos).Length(); }

bool World::InKickReach(int index) const { return BallDistance(index) <= kKickDistance; }

World::KickApplied World::Kick(int index, float angleDeg, float power) {
  const Body& body = mBodies[index];
  Vector3f dir(mBall.pos.x() - body.pos.x(), mBall.pos.y() - body.pos.y(), 0.0f);
  const float length = HorizontalLength(dir);
  // A ball right above the kicker's centre goes towards the opponents' goal.
  dir = length > 1e-4f ? dir * (1.0f / length) : Vector3f(SideSign(body.side), 0.0f, 0.0f);
  const KickApplied applied{Clamp(angleDeg, 0.0f, kKickMaxAngle), Clamp(power, 0.0f, kKickMaxPower)};
  const float speed = applied.power * kKickSpeedPerPower;
  const double angle = tesk::gDegToRad(applied.angleDeg);
  const float along = static_cast<float>(std::cos(angle)) * speed;
  const float up = static_cast<float>(std::sin(angle)) * speed;
  mBall.vel = Vector3f(dir.x() * along, dir.y() * along, up);
  mLastToucher = index;
  return applied;
}

void World::Step(bool ballFixed) {
  for (Body& body : mBodies) MoveBody(body);
  mBallBefore = mBall.pos;
  if (!ballFixed) MoveBall();
  SeparateBodies();
  for (int i = 0; i < static_cast<int>(mBodies.size()); ++i) CollideWithBall(i, ballFixed);
}

void World::MoveBody(Body& body) const {
  // Drive force against ground friction, integrated semi-implicitly: speed
  // first, then place with the new speed.
  const float dt = kCycleSeconds;
  const float ax = (body.drive.x() * kDriveNewtonsPerUnit - body.vel.x() * kPlayerDamping) / kAgentMass;
  const float ay = (body.drive.y() * kDriveNewtonsPerUnit - body.vel.y() * kPlayerDamping) / kAgentMass;
  Vector3f vel(body.vel.x() + ax * dt, body.vel.y() + ay * dt, 0.0f);
  const float speed = HorizontalLength(vel);
  if (speed > kPlayerTopSpeed) vel = vel * (kPlayerTopSpeed / speed);
  float x = body.pos.x() + vel.x() * dt;
  float y = body.pos.y() + vel.y() * dt;
  // The edge of the area stops a player dead in that direction.
  if (std::fabs(x) > kAreaHalfLength) {
    x = Clamp(x, -kAreaHalfLength, kAreaHalfLength);
    vel.x() = 0.0f;
  }
  if (std::fabs(y) > kAreaHalfWidth) {
    y = Clamp(y, -kAreaHalfWidth, kAreaHalfWidth);
    vel.y() = 0.0f;
  }
  body.vel = vel;
  body.pos = Vector3f(x, y, kAgentRadius);
}

void World::MoveBall() {
  const float dt = kCycleSeconds;
  Vector3f& vel = mBall.vel;
  const bool rolling = mBall.pos.z() <= kBallRadius && vel.z() <= 0.0f;
  if (rolling) {
    const float keep = 1.0f - kBallRollDrag * dt;
    vel = Vector3f(vel.x() * keep, vel.y() * keep, 0.0f);
    if (HorizontalLength(vel) < kBallStopSpeed) vel = Vector3f(0.0f, 0.0f, 0.0f);
  } else {
    vel.z() -= kGravity * dt;
    vel = vel * (1.0f - kBallAirDrag * dt);
  }
  mBall.pos += vel * dt;
  if (mBall.pos.z() < kBallRadius) {
    mBall.pos.z() = kBallRadius;
    if (vel.z() < -kBallBounceMinSpeed) {
      vel = Vector3f(vel.x() * kBallBounceGrip, vel.y() * kBallBounceGrip, -vel.z() * kBallRestitution);
    } else {
      vel.z() = 0.0f;
    }
  }
}

void World::SeparateBodies() {
  // Players of equal mass: each gives way by half the overlap, and the speed
  // with which they ran into each other is shared out (a dead collision).
  // Players running into each other also step aside, each to its own right,
  // as far as it gives way: two players meeting head-on slide past each
  // other instead of pushing for ever.
  const float minDistance = 2.0f * kAgentRadius;
  for (std::size_t i = 0; i < mBodies.size(); ++i) {
    for (std::size_t j = i + 1; j < mBodies.size(); ++j) {
      Body& a = mBodies[i];
      Body& b = mBodies[j];
      Vector3f delta(b.pos.x() - a.pos.x(), b.pos.y() - a.pos.y(), 0.0f);
      const float distance = HorizontalLength(delta);
      if (distance >= minDistance) continue;
      const Vector3f n = distance > 1e-6f ? delta * (1.0f / distance) : Vector3f(1.0f, 0.0f, 0.0f);
      const float giveWay = 0.5f * (minDistance - distance);
      const float closing = Dot(b.vel - a.vel, n);
      // For a, facing b along n, its right is -left where left = (-n.y, n.x);
      // for b, facing a, it is +left.
      const Vector3f left(-n.y(), n.x(), 0.0f);
      const Vector3f aside = closing < 0.0f ? left * giveWay : Vector3f(0.0f, 0.0f, 0.0f);
      a.pos = a.pos - n * giveWay - aside;
      b.pos = b.pos + n * giveWay + aside;
      if (closing < 0.0f) {
        a.vel += n * (0.5f * closing);
        b.vel = b.vel - n * (0.5f * closing);
      }
    }
  }
}

void World::CollideWithBall(int index, bool ballFixed) {
  Body& body = mBodies[index];
  const float minDistance = kAgentRadius + kBallRadius;
  const Vector3f delta = mBall.pos - body.pos;
  const float distance = delta.Length();
  if (distance >= minDistance) return;
  // Body and ball are moved apart across the ground, keeping their heights:
  // to this horizontal distance the two spheres just touch.
  const float dz = delta.z();
  const float touching = tesk::gSqrt(minDistance * minDistance - dz * dz);
  Vector3f flat(delta.x(), delta.y(), 0.0f);
  const float flatLength = HorizontalLength(flat);
  flat = flatLength > 1e-6f ? flat * (1.0f / flatLength) : Vector3f(SideSign(body.side), 0.0f, 0.0f);
  if (ballFixed) {
    // A ball laid down by the referee stands like a post: the player stops
    // at it.
    body.pos =
        Vector3f(mBall.pos.x() - flat.x() * touching, mBall.pos.y() - flat.y() * touching, body.pos.z());
    const float closing = Dot(body.vel, flat);
    if (closing > 0.0f) body.vel = body.vel - flat * closing;
    return;
  }
  // A free ball is pushed out and bounces off the body along the line
  // between the centres; the 75 kg body hardly notices.
  mBall.pos = Vector3f(body.pos.x() + flat.x() * touching, body.pos.y() + flat.y() * touching, mBall.pos.z());
  const Vector3f n = distance > 1e-6f ? delta * (1.0f / distance) : flat;
  const float closing = Dot(mBall.vel - body.vel, n);
  if (closing < 0.0f) {
    const float impulse = -(1.0f + kBallPlayerRestitution) * closing / (1.0f / kBallMass + 1.0f / kAgentMass);
    mBall.vel += n * (impulse / kBallMass);
    body.vel = body.vel - Vector3f(n.x(), n.y(), 0.0f) * (impulse / kAgentMass);
  }
  mLastToucher = index;
}

}  // namespace matchsim
