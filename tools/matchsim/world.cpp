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

// Whether a point moving in a straight line from r0 to r1 (relative to a
// sphere's centre) stays `reach` or more from the centre along some axis all
// the way: the bounding box of its way, by comparisons alone. Most pairs of
// a step are told apart so, without the arithmetic of FirstContact.
bool FarApart(const Vector3f& r0, const Vector3f& r1, float reach) {
  for (int k = 0; k < 3; ++k) {
    if (std::min(r0[k], r1[k]) >= reach || std::max(r0[k], r1[k]) <= -reach) return true;
  }
  return false;
}

// How far along its way a point moving in a straight line from r0 to r1
// (relative to a sphere's centre) first comes within `reach` of the centre
// while moving towards it, as a fraction from 0 to 1; -1 if it does not. A
// point already within reach that moves further in meets it at once (0).
float FirstContact(const Vector3f& r0, const Vector3f& r1, float reach) {
  if (FarApart(r0, r1, reach)) return -1.0f;
  const Vector3f d = r1 - r0;
  const float b = Dot(r0, d);
  if (b >= 0.0f) return -1.0f;  // not moving in
  const float c = Dot(r0, r0) - reach * reach;
  if (c <= 0.0f) return 0.0f;
  // The smaller root of |r0 + t d| = reach.
  const float a = Dot(d, d);
  const float disc = b * b - a * c;
  if (disc < 0.0f) return -1.0f;
  const float t = (-b - tesk::gSqrt(disc)) / a;
  return t <= 1.0f ? t : -1.0f;
}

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
  mBodyBefore.resize(mBodies.size());
  for (std::size_t i = 0; i < mBodies.size(); ++i) {
    mBodyBefore[i] = mBodies[i].pos;
    MoveBody(mBodies[i]);
  }
  SeparateBodies();
  mBallBefore = mBall.pos;
  if (ballFixed) {
    for (int i = 0; i < static_cast<int>(mBodies.size()); ++i) StopAtFixedBall(i);
  } else {
    MoveBall();
    BounceBall();
  }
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
  // other instead of pushing for ever. Two that met during the step are
  // pushed apart along the line between them at the moment they met, so
  // that two running at each other cannot pass through each other.
  const float minDistance = 2.0f * kAgentRadius;
  for (std::size_t i = 0; i < mBodies.size(); ++i) {
    for (std::size_t j = i + 1; j < mBodies.size(); ++j) {
      Body& a = mBodies[i];
      Body& b = mBodies[j];
      const Vector3f before = mBodyBefore[j] - mBodyBefore[i];
      const Vector3f delta(b.pos.x() - a.pos.x(), b.pos.y() - a.pos.y(), 0.0f);
      // Then they neither met nor overlap at the end of the step.
      if (FarApart(before, delta, minDistance)) continue;
      const float met = FirstContact(before, delta, minDistance);
      Vector3f n;
      float depth;
      if (met > 0.0f) {
        const Vector3f at = before + (delta - before) * met;
        n = at * (1.0f / HorizontalLength(at));
        depth = minDistance - Dot(delta, n);
      } else {
        // Apart all the step, or overlapping from its start.
        const float distance = HorizontalLength(delta);
        if (distance >= minDistance) continue;
        n = distance > 1e-6f ? delta * (1.0f / distance) : Vector3f(1.0f, 0.0f, 0.0f);
        depth = minDistance - distance;
      }
      const float giveWay = 0.5f * depth;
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

void World::BounceBall() {
  // The ball's way through the step, from where it was to where its flight
  // or roll took it, is checked against every body's way through the step.
  // At the first contact the ball bounces and goes on from there with its
  // new velocity for the rest of the step, against the bodies it has not met
  // yet; each body is met at most once a step, so this ends.
  const float reach = kAgentRadius + kBallRadius;
  const int count = static_cast<int>(mBodies.size());
  mTouched.assign(mBodies.size(), 0);
  float done = 0.0f;  // the part of the step the ball has gone
  Vector3f from = mBallBefore;
  Vector3f to = mBall.pos;
  for (;;) {
    int first = -1;
    float firstT = 0.0f;
    for (int i = 0; i < count; ++i) {
      if (mTouched[i] != 0) continue;
      const Vector3f& start = mBodyBefore[i];
      const Vector3f bodyFrom = start + (mBodies[i].pos - start) * done;
      const float t = FirstContact(from - bodyFrom, to - mBodies[i].pos, reach);
      if (t >= 0.0f && (first < 0 || t < firstT)) {
        first = i;
        firstT = t;
      }
    }
    if (first < 0) break;
    Body& body = mBodies[first];
    const float at = done + (1.0f - done) * firstT;
    const Vector3f bodyAt = mBodyBefore[first] + (body.pos - mBodyBefore[first]) * at;
    const Vector3f ballWas = from + (to - from) * firstT;
    const Vector3f delta = ballWas - bodyAt;
    const float distance = delta.Length();
    // Put where the two spheres just touch, moved across the ground and
    // keeping its height (where it met the body on its way, it is there
    // already; this matters for a ball that was inside the body).
    const float dz = delta.z();
    const float touching = tesk::gSqrt(std::max(reach * reach - dz * dz, 0.0f));
    Vector3f flat(delta.x(), delta.y(), 0.0f);
    const float flatLength = HorizontalLength(flat);
    flat = flatLength > 1e-6f ? flat * (1.0f / flatLength) : Vector3f(SideSign(body.side), 0.0f, 0.0f);
    const Vector3f ballAt(bodyAt.x() + flat.x() * touching, bodyAt.y() + flat.y() * touching, ballWas.z());
    // It bounces off the body along the line between the centres; the 75 kg
    // body hardly notices.
    const Vector3f n = distance > 1e-6f ? delta * (1.0f / distance) : flat;
    const float closing = Dot(mBall.vel - body.vel, n);
    if (closing < 0.0f) {
      const float impulse =
          -(1.0f + kBallPlayerRestitution) * closing / (1.0f / kBallMass + 1.0f / kAgentMass);
      mBall.vel += n * (impulse / kBallMass);
      body.vel = body.vel - Vector3f(n.x(), n.y(), 0.0f) * (impulse / kAgentMass);
    }
    mTouched[first] = 1;
    mLastToucher = first;
    done = at;
    from = ballAt;
    to = ballAt + mBall.vel * (kCycleSeconds * (1.0f - at));
  }
  mBall.pos = to;
  // A bounce off a body may point into the ground: the ground stops it there.
  if (mBall.pos.z() < kBallRadius) mBall.pos.z() = kBallRadius;
}

void World::StopAtFixedBall(int index) {
  // A ball laid down by the referee stands like a post: a player who runs
  // into it stops there in the direction of the ball's centre and keeps only
  // the rest of its motion, so it stops if it runs at it head-on and slides
  // round it if it runs at it off-centre.
  Body& body = mBodies[index];
  const float reach = kAgentRadius + kBallRadius;
  const Vector3f& start = mBodyBefore[index];
  const float met = FirstContact(start - mBall.pos, body.pos - mBall.pos, reach);
  if (met > 0.0f) {
    const Vector3f way = body.pos - start;
    const Vector3f at = start + way * met;
    Vector3f out(at.x() - mBall.pos.x(), at.y() - mBall.pos.y(), 0.0f);
    const float outLength = HorizontalLength(out);
    if (outLength <= 1e-6f) {
      // Right under a ball held up in the air: it stops dead.
      body.pos = at;
      body.vel = Vector3f(0.0f, 0.0f, 0.0f);
      return;
    }
    out = out * (1.0f / outLength);
    Vector3f rest = way * (1.0f - met);
    const float inwards = Dot(rest, out);
    if (inwards < 0.0f) rest = rest - out * inwards;
    body.pos = at + rest;
    const float closing = Dot(body.vel, out);
    if (closing < 0.0f) body.vel = body.vel - out * closing;
    return;
  }
  // Inside the ball from the start of the step (put there, or pushed): moved
  // out across the ground to where the two just touch.
  const Vector3f delta = mBall.pos - body.pos;
  const float distance = delta.Length();
  if (distance >= reach) return;
  const float dz = delta.z();
  const float touching = tesk::gSqrt(reach * reach - dz * dz);
  Vector3f flat(delta.x(), delta.y(), 0.0f);
  const float flatLength = HorizontalLength(flat);
  flat = flatLength > 1e-6f ? flat * (1.0f / flatLength) : Vector3f(SideSign(body.side), 0.0f, 0.0f);
  body.pos = Vector3f(mBall.pos.x() - flat.x() * touching, mBall.pos.y() - flat.y() * touching, body.pos.z());
  const float closing = Dot(body.vel, flat);
  if (closing > 0.0f) body.vel = body.vel - flat * closing;
}

}  // namespace matchsim
