#include "full_vision.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "perception.h"
#include "referee.h"
#include "world.h"

namespace bench {

const char kOurTeam[] = "Vantrel";
const char kTheirTeam[] = "Kordane";

namespace {

struct Spot {
  float x, y;
};

// Both teams spread over their halves in a 4-4-2, the ball a few metres
// ahead of our number 9, so that the play-on procedure has team mates to
// weigh and a ball to run for.
const Spot kLineUp[11] = {{-50, 0}, {-35, 20}, {-38, 7}, {-38, -7},  {-35, -20}, {-18, 18},
                          {-20, 5}, {-20, -5}, {-4, 2},  {-10, -18}, {-6, 12}};

// The message of cycle `cycle`: every body and the ball moved along its own
// small circle, so that positions and speeds change from cycle to cycle.
// `onBall`: the ball lies within kick reach of the viewer, on a side that
// turns round it from message to message.
std::string SensationAt(int cycle, bool onBall = false) {
  using matchsim::Side;
  const float t = 0.05f * static_cast<float>(cycle);
  matchsim::World world;
  int viewer = -1;
  for (int unum = 1; unum <= 11; ++unum) {
    const Spot& s = kLineUp[unum - 1];
    const float phase = 0.7f * static_cast<float>(unum);
    const float dx = 1.5f * std::cos(t + phase);
    const float dy = 1.5f * std::sin(t + phase);
    const int body = world.AddBody(Side::kLeft, unum, s.x + dx, s.y + dy);
    if (unum == kOurUnum) viewer = body;
    world.AddBody(Side::kRight, unum, -s.x * 0.9f + 1.5f - dy, s.y * 0.8f - 1.0f + dx);
  }

  // Play on, as after the kick-off.
  matchsim::Referee referee(3000);
  for (int i = 0; i < 1000 && referee.mode() == matchsim::PlayMode::kBeforeKickOff; ++i)
    referee.Update(world);
  referee.OnKick();
  if (onBall) {
    const Spot& s = kLineUp[kOurUnum - 1];
    const float phase = 0.7f * static_cast<float>(kOurUnum);
    const float around = 0.9f * t;
    world.PlaceBall(s.x + 1.5f * std::cos(t + phase) + 0.45f * std::cos(around),
                    s.y + 1.5f * std::sin(t + phase) + 0.45f * std::sin(around));
  } else {
    world.PlaceBall(1.2f + 3.0f * std::sin(0.5f * t), 3.4f + 2.0f * std::cos(0.3f * t));
  }

  matchsim::SensationWriter writer(0.0f, 1);
  matchsim::Viewer view;
  view.body = viewer;
  return writer.Write(world, referee, view, {kOurTeam, kTheirTeam});
}

}  // namespace

std::string FullVisionSensation() { return SensationAt(0); }

std::vector<std::string> FullVisionSensations(int count) {
  std::vector<std::string> messages;
  for (int cycle = 0; cycle < count; ++cycle) messages.push_back(SensationAt(cycle));
  return messages;
}

std::vector<std::string> OnBallSensations(int count) {
  std::vector<std::string> messages;
  for (int cycle = 0; cycle < count; ++cycle) messages.push_back(SensationAt(cycle, true));
  return messages;
}

std::string SexpToJson(const std::string& sexp) {
  std::string out = "[";
  // Whether the next element of the innermost open list needs a comma.
  std::string needComma = "0";
  int depth = 0;
  size_t i = 0;
  auto separate = [&]() {
    if (needComma.back() == '1') out += ',';
    needComma.back() = '1';
  };
  while (i < sexp.size()) {
    const char c = sexp[i];
    if (c == '(') {
      separate();
      out += '[';
      needComma.push_back('0');
      ++depth;
      ++i;
    } else if (c == ')') {
      if (depth > 0) {
        out += ']';
        needComma.pop_back();
        --depth;
      }
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      size_t end = i;
      while (end < sexp.size() && sexp[end] != '(' && sexp[end] != ')' &&
             !std::isspace(static_cast<unsigned char>(sexp[end]))) {
        ++end;
      }
      const std::string atom = sexp.substr(i, end - i);
      i = end;
      if (depth == 0) continue;  // the kind letter
      separate();
      char* stop = nullptr;
      std::strtod(atom.c_str(), &stop);
      if (stop != nullptr && *stop == '\0') {
        out += atom;
      } else {
        out += '"' + atom + '"';
      }
    }
  }
  out += ']';
  return out;
}

}  // namespace bench
