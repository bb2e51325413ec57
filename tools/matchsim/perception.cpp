#include "perception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "constants.h"

namespace matchsim {
namespace {

using tesk::Vector3f;

constexpr double kDegPerRad = 57.29577951308232;

struct Landmark {
  const char* name;
  float x;
  float y;
};

// Corner flags and goal posts on the ground; "1" is the -y end, "2" the +y
// end, "_l" the left team's goal line.
constexpr Landmark kLandmarks[] = {
    {"Flag1_l", -kFieldLength / 2.0f, -kFieldWidth / 2.0f},
    {"Flag2_l", -kFieldLength / 2.0f, kFieldWidth / 2.0f},
    {"Flag1_r", kFieldLength / 2.0f, -kFieldWidth / 2.0f},
    {"Flag2_r", kFieldLength / 2.0f, kFieldWidth / 2.0f},
    {"Goal1_l", -kFieldLength / 2.0f, -kGoalWidth / 2.0f},
    {"Goal2_l", -kFieldLength / 2.0f, kGoalWidth / 2.0f},
    {"Goal1_r", kFieldLength / 2.0f, -kGoalWidth / 2.0f},
    {"Goal2_r", kFieldLength / 2.0f, kGoalWidth / 2.0f},
};

void AppendNamed(std::string* out, const char* name, double value, int decimals) {
  *out += " (";
  *out += name;
  *out += ' ';
  *out += FormatNumber(value, decimals);
  *out += ')';
}

}  // namespace

Polar ToPolar(const Vector3f& offset) {
  const double x = offset.x();
  const double y = offset.y();
  const double z = offset.z();
  const double flat = std::sqrt(x * x + y * y);
  Polar polar;
  polar.distance = std::sqrt(x * x + y * y + z * z);
  polar.theta = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x) * kDegPerRad;
  polar.phi = (flat == 0.0 && z == 0.0) ? 0.0 : std::atan2(z, flat) * kDegPerRad;
  return polar;
}

std::string FormatNumber(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s(text);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

SensationWriter::SensationWriter(float noiseDeg, std::uint64_t seed) : mNoiseDeg(noiseDeg), mRng(seed) {}

void SensationWriter::AppendPercept(std::string* out, const Vector3f& teamOffset) {
  Polar p = ToPolar(teamOffset);
  if (mNoiseDeg > 0.0f) {
    const double sigma = mNoiseDeg;
    p.distance *= std::max(0.0, 1.0 + sigma / kDegPerRad * mRng.Gaussian());
    p.theta += sigma * mRng.Gaussian();
    p.phi += sigma * mRng.Gaussian();
  }
  *out += " (pol ";
  *out += FormatNumber(p.distance, 3);
  *out += ' ';
  *out += FormatNumber(p.theta, 3);
  *out += ' ';
  *out += FormatNumber(p.phi, 3);
  *out += ')';
}

std::string SensationWriter::Write(const World& world, const Referee& referee, const Viewer& viewer,
                                   const std::array<std::string, 2>& teams) {
  std::string out = "S(GameState";
  AppendNamed(&out, "time", referee.cycle() * static_cast<double>(kCycleSeconds), 2);
  out += " (playmode ";
  out += PlayModeWord(referee.mode());
  out += ')';
  const Body* me = viewer.body >= 0 ? &world.body(viewer.body) : nullptr;
  if (me != nullptr) {
    out += " (unum " + std::to_string(me->unum) + ") (team ";
    out += me->side == Side::kLeft ? "left" : "right";
    out += ')';
  }
  if (viewer.sendSizes) {
    // "FieldHeigth" is spelled the way the agents read it.
    AppendNamed(&out, "FieldLength", kFieldLength, 3);
    AppendNamed(&out, "FieldWidth", kFieldWidth, 3);
    AppendNamed(&out, "FieldHeigth", kFieldHeight, 3);
    AppendNamed(&out, "GoalWidth", kGoalWidth, 3);
    AppendNamed(&out, "GoalDepth", kGoalDepth, 3);
    AppendNamed(&out, "GoalHeight", kGoalHeight, 3);
    AppendNamed(&out, "BorderSize", kBorderSize, 3);
    AppendNamed(&out, "AgentRadius", kAgentRadius, 3);
    AppendNamed(&out, "AgentMass", kAgentMass, 3);
    AppendNamed(&out, "AgentMaxSpeed", kPlayerTopSpeed, 3);
    AppendNamed(&out, "BallRadius", kBallRadius, 3);
    AppendNamed(&out, "BallMass", kBallMass, 3);
  }
  out += ')';
  if (me == nullptr) return out;

  // Offsets from the eye, turned into the team frame.
  const float s = SideSign(me->side);
  const Vector3f eye = me->pos;
  auto teamOffset = [&](const Vector3f& target) { return (target - eye) * s; };

  out += "(Vision";
  for (const Landmark& mark : kLandmarks) {
    out += " (";
    out += mark.name;
    AppendPercept(&out, teamOffset(Vector3f(mark.x, mark.y, 0.0f)));
    out += ')';
  }
  out += " (Ball";
  AppendPercept(&out, teamOffset(world.ball().pos));
  out += ')';
  for (int i = 0; i < static_cast<int>(world.bodies().size()); ++i) {
    if (i == viewer.body) continue;
    const Body& other = world.body(i);
    out += " (Player (team ";
    out += teams[SideIndex(other.side)];
    out += ") (id " + std::to_string(other.unum) + ")";
    AppendPercept(&out, teamOffset(other.pos));
    out += ')';
  }
  if (viewer.sendMyPos) {
    out += " (mypos ";
    out += FormatNumber(eye.x(), 3) + ' ' + FormatNumber(eye.y(), 3) + ' ' + FormatNumber(eye.z(), 3);
    out += ')';
  }
  out += ')';
  return out;
}

}  // namespace matchsim
