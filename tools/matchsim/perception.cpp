#include "perception.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "constants.h"

namespace matchsim {
namespace {

using tesk::Vector3f;

constexpr double kDegPerRad = 57.29577951308232;

struct Landmark {
  std::string_view name;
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
  AppendNumber(out, value, decimals);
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

namespace {

// |value| × 10^decimals rounded to a whole number as printf rounds it: from
// the exact binary value, ties to even. Done in 64-bit integers, which hold
// it for up to 3 decimals of any |value| below 2^53; false for the rest
// (and NaN, infinities), which take the general path.
bool ScaleAndRound(double value, int decimals, std::uint64_t* scaled) {
  constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000};
  if (decimals > 3) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7ff) return false;
  // |value| = mantissa × 2^-shift exactly.
  int shift = 1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    shift = 1075 - biased;
  }
  if (shift < 0) return false;
  const std::uint64_t product = mantissa * kPowersOfTen[decimals];  // below 2^63
  if (shift == 0) {
    *scaled = product;
  } else if (shift >= 64) {
    *scaled = 0;  // below 2^63 / 2^64: less than a half
  } else {
    std::uint64_t whole = product >> shift;
    const std::uint64_t rest = product & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    *scaled = whole;
  }
  return true;
}

// A number's three decimals, 0 to 999, as text, and how many of them are
// left once the zeros that end them are dropped.
struct Thousandths {
  char digits[3];
  char kept;
};

constexpr std::array<Thousandths, 1000> MakeThousandths() {
  std::array<Thousandths, 1000> table{};
  for (int n = 0; n < 1000; ++n) {
    Thousandths& t = table[static_cast<std::size_t>(n)];
    t.digits[0] = static_cast<char>('0' + n / 100);
    t.digits[1] = static_cast<char>('0' + n / 10 % 10);
    t.digits[2] = static_cast<char>('0' + n % 10);
    t.kept = static_cast<char>(n % 10 != 0 ? 3 : n % 100 != 0 ? 2 : n != 0 ? 1 : 0);
  }
  return table;
}

constexpr std::array<Thousandths, 1000> kThousandths = MakeThousandths();

// The longest text WriteNumber writes: a double has at most 309 digits
// before the point; room for them, a sign, the point and the decimals.
constexpr std::size_t kNumberRoom = 1 + 309 + 1 + kMaxDecimals + 8;
// The longest seen object, a player: " (Player (team ", a team name of up
// to kTeamRoom bytes (a longer one goes in on its own), ") (id ", an int's
// digits and ')', then " (pol ", three numbers, the two blanks between them
// and the two closing brackets.
constexpr std::size_t kTeamRoom = 64;
constexpr std::size_t kObjectRoom = 15 + kTeamRoom + 6 + 11 + 1 + 6 + 3 * kNumberRoom + 2 + 2;

// Writes the number's text at `at` (kNumberRoom bytes of room); returns its end.
char* WriteNumber(char* at, double value, int decimals) {
  decimals = std::min(std::max(decimals, 0), kMaxDecimals);
  char* const text = at;
  char* end = text;
  // Written by hand for speed, to printf's bytes: the sensations, and so
  // the matches a seed replays, stay as they were when printf wrote them.
  // FormatNumberTest.MatchesPrintf* compare with snprintf over edge cases and
  // 100,000 values, SensationTest.BytesOfAWholeMatchAreThoseOfThePrintfWriter
  // a match's worth of sensations with printf's hash. Only up to 3 decimals
  // of a finite |value| below 2^53 (every percept and size); more decimals,
  // larger values, NaN and infinities fall back to to_chars' fixed form,
  // which is printf's digits too.
  std::uint64_t scaled;
  if (ScaleAndRound(value, decimals, &scaled)) {
    // The common case, a few times per percept: the decimals are the last
    // `decimals` digits of `scaled`, written without the zeros that end
    // them (and without the point when all are zeros); the rest, or 0, is
    // the whole part.
    if (scaled == 0) {
      *end++ = '0';
      return end;
    }
    if (std::signbit(value)) *end++ = '-';
    char fraction[3];
    int kept = 0;
    if (decimals == 3) {
      // Every percept's three numbers: the decimals from a table.
      const Thousandths& digits = kThousandths[scaled % 1000];
      std::memcpy(fraction, digits.digits, 3);
      kept = digits.kept;
      scaled /= 1000;
    } else {
      for (int i = decimals - 1; i >= 0; --i, scaled /= 10) {
        fraction[i] = static_cast<char>('0' + scaled % 10);
        if (kept == 0 && fraction[i] != '0') kept = i + 1;
      }
    }
    if (scaled == 0) {
      *end++ = '0';
    } else {
      end = std::to_chars(end, end + 24, scaled).ptr;
    }
    if (kept > 0) {
      *end++ = '.';
      // All three go in (the room has them), the end past the kept ones.
      std::memcpy(end, fraction, sizeof fraction);
      end += kept;
    }
    return end;
  }
  const std::to_chars_result written =
      std::to_chars(text, text + kNumberRoom, value, std::chars_format::fixed, decimals);
  end = written.ec == std::errc() ? written.ptr : text;  // the room always suffices
  if (std::memchr(text, '.', static_cast<std::size_t>(end - text)) != nullptr) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  if (end - text == 2 && text[0] == '-' && text[1] == '0') {
    text[0] = '0';
    return text + 1;
  }
  return end;
}

}  // namespace

void AppendNumber(std::string* out, double value, int decimals) {
  char text[kNumberRoom];
  out->append(text, static_cast<std::size_t>(WriteNumber(text, value, decimals) - text));
}

std::string FormatNumber(double value, int decimals) {
  std::string text;
  AppendNumber(&text, value, decimals);
  return text;
}

SensationWriter::SensationWriter(float noiseDeg, std::uint64_t seed) : mNoiseDeg(noiseDeg), mRng(seed) {}

char* SensationWriter::WritePercept(char* at, const Vector3f& teamOffset) {
  Polar p = ToPolar(teamOffset);
  if (mNoiseDeg > 0.0f) {
    const double sigma = mNoiseDeg;
    p.distance *= std::max(0.0, 1.0 + sigma / kDegPerRad * mRng.Gaussian());
    p.theta += sigma * mRng.Gaussian();
    p.phi += sigma * mRng.Gaussian();
  }
  char* end = std::copy_n(" (pol ", 6, at);
  end = WriteNumber(end, p.distance, 3);
  *end++ = ' ';
  end = WriteNumber(end, p.theta, 3);
  *end++ = ' ';
  end = WriteNumber(end, p.phi, 3);
  *end++ = ')';
  return end;
}

std::string SensationWriter::Write(const World& world, const Referee& referee, const Viewer& viewer,
                                   const std::array<std::string, 2>& teams) {
  std::string text;
  Write(world, referee, viewer, teams, &text);
  return text;
}

void SensationWriter::Write(const World& world, const Referee& referee, const Viewer& viewer,
                            const std::array<std::string, 2>& teams, std::string* text) {
  std::string& out = *text;
  out.assign("S(GameState");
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
  if (me == nullptr) return;

  // Offsets from the eye, turned into the team frame.
  const float s = SideSign(me->side);
  const Vector3f eye = me->pos;
  auto teamOffset = [&](const Vector3f& target) { return (target - eye) * s; };

  // Each seen object is written into `object` and goes into the sensation in
  // one piece: some 30 of them a sensation, 22 sensations a cycle.
  out += "(Vision";
  char object[kObjectRoom];
  for (const Landmark& mark : kLandmarks) {
    char* end = std::copy_n(" (", 2, object);
    end = std::copy(mark.name.begin(), mark.name.end(), end);
    end = WritePercept(end, teamOffset(Vector3f(mark.x, mark.y, 0.0f)));
    *end++ = ')';
    out.append(object, static_cast<std::size_t>(end - object));
  }
  {
    char* end = std::copy_n(" (Ball", 6, object);
    end = WritePercept(end, teamOffset(world.ball().pos));
    *end++ = ')';
    out.append(object, static_cast<std::size_t>(end - object));
  }
  for (int i = 0; i < static_cast<int>(world.bodies().size()); ++i) {
    if (i == viewer.body) continue;
    const Body& other = world.body(i);
    const std::string& team = teams[SideIndex(other.side)];
    char* end = std::copy_n(" (Player (team ", 15, object);
    if (team.size() <= kTeamRoom) {
      end = std::copy(team.begin(), team.end(), end);
    } else {
      out.append(object, static_cast<std::size_t>(end - object));
      out += team;
      end = object;
    }
    end = std::copy_n(") (id ", 6, end);
    end = std::to_chars(end, end + 11, other.unum).ptr;
    *end++ = ')';
    end = WritePercept(end, teamOffset(other.pos));
    *end++ = ')';
    out.append(object, static_cast<std::size_t>(end - object));
  }
  if (viewer.sendMyPos) {
    out += " (mypos ";
    AppendNumber(&out, eye.x(), 3);
    out += ' ';
    AppendNumber(&out, eye.y(), 3);
    out += ' ';
    AppendNumber(&out, eye.z(), 3);
    out += ')';
  }
  out += ')';
}

}  // namespace matchsim
