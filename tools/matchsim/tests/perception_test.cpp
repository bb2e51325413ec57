/*
 * Checks the text that tells an agent what it perceives, from single numbers up to whole
 * sensations. ToPolar and FormatNumber are tested alone, the latter against a printf reference.
 * The fixture then joins a World, a Referee and a noiseless SensationWriter; its helpers parse
 * percepts back out of the text and turn them into positions, so the tests compare geometry as
 * well as characters. Because noise is seeded, whole texts can also be compared byte for byte or
 * by hash.
 */
#include "perception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "constants.h"
#include "rng.h"

namespace matchsim {
namespace {

using tesk::Vector3f;

TEST(PolarTest, AnglesAreMeasuredFromXTowardsYAndUpFromTheGround) {
  struct Case {
    Vector3f offset;
    double distance, theta, phi;
  };
  // Theta runs through negative values instead of up to 360, as (-1, -1, 0) gives -135. The zero
  // offset has no direction, and must give zeros rather than NaN.
  const Case cases[] = {
      {Vector3f(1, 0, 0), 1, 0, 0},    {Vector3f(0, 2, 0), 2, 90, 0},
      {Vector3f(0, -2, 0), 2, -90, 0}, {Vector3f(-1, -1, 0), std::sqrt(2.0), -135, 0},
      {Vector3f(0, 0, 1), 1, 0, 90},   {Vector3f(3, 0, -3), std::sqrt(18.0), 0, -45},
      {Vector3f(0, 0, 0), 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Polar p = ToPolar(c.offset);
    EXPECT_NEAR(p.distance, c.distance, 1e-6);
    EXPECT_NEAR(p.theta, c.theta, 1e-6);
    EXPECT_NEAR(p.phi, c.phi, 1e-6);
  }
}

TEST(FormatNumberTest, WritesShortNumbersWithoutNegativeZero) {
  EXPECT_EQ(FormatNumber(52.5, 3), "52.5");
  EXPECT_EQ(FormatNumber(105, 3), "105");
  EXPECT_EQ(FormatNumber(0.111, 3), "0.111");
  EXPECT_EQ(FormatNumber(1.23456, 3), "1.235");
  // Three decimals make this "-0.000"; without its trailing zeros it is "-0", and the sign has to
  // go too.
  EXPECT_EQ(FormatNumber(-0.0001, 3), "0");
  EXPECT_EQ(FormatNumber(-17.25, 3), "-17.25");
  EXPECT_EQ(FormatNumber(1e6, 3), "1000000");
}

// The wire's numbers were once written by printf; they must stay the same
// to the byte, or seeds would replay other matches. This is that form,
// with room for the longest number.
std::string PrintfForm(double value, int decimals) {
  // The largest double has 309 digits before the point, and sign, point and decimals come on top.
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s(text);
  // Zeros are cut only behind a point: "105.000" becomes "105." and then "105", while "100" at no
  // decimals keeps its zeros. "inf" and "nan" have no point and pass through unchanged.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

TEST(FormatNumberTest, MatchesPrintfOnEdgeCases) {
  // Among these are exact binary ties (2.5 at no decimals gives "2", 1.5 also gives "2"), carries
  // through all digits (999999.5 gives "1000000"), both signs of zero, the subnormal border and
  // values that are not finite.
  const double cases[] = {
      0.0,
      -0.0,
      0.5,
      -0.5,
      1.5,
      2.5,
      0.0625,
      0.125,
      0.0005,
      0.0015,
      0.0025,
      -0.0005,
      1e-5,
      -1e-5,
      0.9995,
      0.99949999999999994,
      9.9995,
      999999.5,
      999999.4999,
      1e6,
      1e+06 + 0.0005,
      123456789.0125,
      4.9e-324,
      2.2250738585072009e-308,
      2.2250738585072014e-308,
      1e15,
      9007199254740993.0,
      1e21,
      1e22,
      1.7976931348623157e308,
      -1.7976931348623157e308,
      52.5,
      105,
      -52.5,
      0.111,
      7.32,
      0.22,
      3.66,
      57.29577951308232,
      -179.9995,
      180.0005,
      std::nan(""),
      -std::nan(""),
      HUGE_VAL,
      -HUGE_VAL,
  };
  for (const double value : cases) {
    for (int decimals = 0; decimals <= kMaxDecimals; ++decimals) {
      EXPECT_EQ(FormatNumber(value, decimals), PrintfForm(value, decimals)) << value << " to " << decimals;
    }
  }
}

TEST(FormatNumberTest, MatchesPrintfOverManyValues) {
  // Values such as a match produces (metres, degrees, their noise), values
  // a few units in the last place either side of a rounding tie, and any
  // bit pattern at all.
  Rng rng(20261216);
  auto check = [](double value, int decimals) {
    EXPECT_EQ(FormatNumber(value, decimals), PrintfForm(value, decimals)) << value << " to " << decimals;
  };
  for (int i = 0; i < 100000; ++i) {
    // The scale is a power of two from 2^-20 to 2^19, so small and large magnitudes come up
    // equally often.
    const double scale = std::ldexp(1.0, static_cast<int>(rng.Next() % 40) - 20);
    const double value = (rng.Uniform() - 0.5) * scale;
    check(value, 3);
    check(value, static_cast<int>(rng.Next() % 7));
    // The midpoint between two neighbouring thousandths: 0.0123 gives floor(12.3) = 12, then 12.5
    // / 1000 = 0.0125.
    const double tie = (std::floor(value * 1000.0) + 0.5) / 1000.0;
    // Starts two doubles below the computed tie and takes five steps, so it ends two doubles
    // above. Rounding to three decimals must change over at exactly the same double as in printf.
    for (double near = std::nextafter(std::nextafter(tie, -HUGE_VAL), -HUGE_VAL), steps = 0; steps < 5;
         near = std::nextafter(near, HUGE_VAL), ++steps) {
      check(near, 3);
    }
    std::uint64_t bits = rng.Next();
    double any;
    // Copying the bytes is the defined way to read an integer's bits as a double; the result may
    // be NaN, infinite or subnormal.
    std::memcpy(&any, &bits, sizeof any);
    check(any, static_cast<int>(rng.Next() % 4));
    if (HasFailure()) return;  // one value that differs says enough
  }
}

class SensationTest : public ::testing::Test {
 protected:
  // Noise 0 makes this writer's percepts exact; tests that need noise build their own writers.
  SensationTest() : referee(3000), writer(0.0f, 1) {}
  std::string Write(const World& w, const Viewer& viewer) { return writer.Write(w, referee, viewer, teams); }

  // The polar percept that `text` holds after `key`, as the agent reads it.
  static Polar Percept(const std::string& text, const std::string& key) {
    // Takes the first match, so the key must be unique up to its percept and end right before
    // "(pol". If it is missing, the test is marked failed but goes on with zeros.
    const std::size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    Polar p{0, 0, 0};
    if (at != std::string::npos) {
      const int read =
          std::sscanf(text.c_str() + at + key.size(), " (pol %lf %lf %lf)", &p.distance, &p.theta, &p.phi);
      EXPECT_EQ(read, 3) << key;
    }
    return p;
  }

  // The direction of a percept, computed as the agent computes it.
  static Vector3f Direction(const Polar& p) {
    // Phi is the height above the ground plane, whereas the formula wants the angle from the z
    // axis, hence 90 - phi. Theta 0 and phi 0 give (1, 0, 0); phi 90 gives (0, 0, 1).
    const double a = tesk::gDegToRad(90.0 - static_cast<float>(p.phi));
    const double t = tesk::gDegToRad(static_cast<float>(p.theta));
    return Vector3f(static_cast<float>(tesk::gSin(a) * tesk::gCos(t)),
                    static_cast<float>(tesk::gSin(a) * tesk::gSin(t)), static_cast<float>(tesk::gCos(a)));
  }

  // The agent's own position in its team frame, averaged over the four
  // corner flags the way the agent localises itself.
  static Vector3f Localise(const std::string& text, bool right) {
    // For the right side the team frame is the world with all three coordinates negated, z
    // included.
    const float s = right ? -1.0f : 1.0f;
    const float hl = kFieldLength / 2.0f;
    const float hw = kFieldWidth / 2.0f;
    const std::pair<const char*, Vector3f> flags[] = {{"(Flag1_l", Vector3f(-hl, -hw, 0)},
                                                      {"(Flag2_l", Vector3f(-hl, hw, 0)},
                                                      {"(Flag1_r", Vector3f(hl, -hw, 0)},
                                                      {"(Flag2_r", Vector3f(hl, hw, 0)}};
    Vector3f sum(0, 0, 0);
    for (const auto& [name, known] : flags) {
      const Polar p = Percept(text, name);
      // Multiplying by s turns the percept back into world axes, so known - r is the agent's world
      // position. A right player at (20, -7) sees the flag at (52.5, -34) as (-32.5, 27); r is
      // (32.5, -27) and the difference (20, -7).
      const Vector3f r = (Direction(p) * s) * static_cast<float>(p.distance);
      sum += known - r;
    }
    // The last factor s goes from the world back to the team frame: (20, -7) becomes (-20, 7) for
    // the right.
    return (sum / 4.0f) * s;
  }

  World world;
  Referee referee;
  SensationWriter writer;
  const std::array<std::string, 2> teams{{"Vantrel", "Kordane"}};
};

TEST_F(SensationTest, AgentWithoutABodyGetsTheGameStateWithTheSizesAlone) {
  Viewer viewer;
  viewer.sendSizes = true;
  // Compared whole, so order, spacing and the spelling FieldHeigth are all fixed, and no Vision
  // part may follow.
  EXPECT_EQ(
      Write(world, viewer),
      "S(GameState (time 0) (playmode BeforeKickOff) (FieldLength 105) (FieldWidth 68) (FieldHeigth 20)"
      " (GoalWidth 7.32) (GoalDepth 2) (GoalHeight 2.44) (BorderSize 4) (AgentRadius 0.22) (AgentMass 75)"
      " (AgentMaxSpeed 3) (BallRadius 0.111) (BallMass 0.4))");
}

TEST_F(SensationTest, AgentWithABodySeesEverythingButItself) {
  const int me = world.AddBody(Side::kRight, 9, 2.0f, 0.0f);
  world.AddBody(Side::kLeft, 9, -2.0f, 0.0f);
  world.AddBody(Side::kRight, 4, 10.0f, 0.0f);
  // Only the referee's clock advances. The world takes no step, so the bodies stay where the
  // distances below need them.
  for (int i = 0; i < kFirstKickOffCycle; ++i) referee.Update(world);
  Viewer viewer;
  viewer.body = me;
  const std::string text = Write(world, viewer);
  // rfind with position 0 can match only at the start, which makes this a test for a prefix.
  EXPECT_EQ(
      text.rfind("S(GameState (time 2) (playmode KickOff_Left) (unum 9) (team right))(Vision (Flag1_l (pol ",
                 0),
      0u)
      << text;
  for (const char* name :
       {"Flag2_l", "Flag1_r", "Flag2_r", "Goal1_l", "Goal2_l", "Goal1_r", "Goal2_r", "Ball"}) {
    EXPECT_NE(text.find(std::string("(") + name + " (pol "), std::string::npos) << name;
  }
  EXPECT_NE(text.find("(Player (team Vantrel) (id 9) (pol "), std::string::npos);
  EXPECT_NE(text.find("(Player (team Kordane) (id 4) (pol "), std::string::npos);
  EXPECT_EQ(text.find("(Player (team Kordane) (id 9)"), std::string::npos);
  EXPECT_EQ(text.find("FieldLength"), std::string::npos);
  EXPECT_EQ(text.find("mypos"), std::string::npos);
  // The right side looks along its own +x, the world's -x: the opponent
  // 4 m away in world -x is straight ahead, level with its eyes.
  const Polar opponent = Percept(text, "(Player (team Vantrel) (id 9)");
  EXPECT_NEAR(opponent.distance, 4.0, 1e-3);
  EXPECT_NEAR(opponent.theta, 0.0, 1e-3);
  EXPECT_NEAR(opponent.phi, 0.0, 1e-3);
  const Polar mate = Percept(text, "(Player (team Kordane) (id 4)");
  // The mate at x = 10 is behind a right player at x = 2. Straight behind may come out as 180 or
  // -180, so the sign is dropped.
  EXPECT_NEAR(std::fabs(mate.theta), 180.0, 1e-3);
}

// Regression: the sensations of a moving 11-a-side world with percept noise,
// byte for byte as printf wrote them before the writer stopped using it.
TEST_F(SensationTest, BytesOfAWholeMatchAreThoseOfThePrintfWriter) {
  SensationWriter noisy(0.2f, 11);
  std::vector<int> viewers;
  for (Side side : {Side::kLeft, Side::kRight}) {
    for (int unum = 1; unum <= 11; ++unum) {
      // Numbers 1 to 11 stand 3.5 to 38.5 m from the halfway line, with y from -13.75 to 13.75.
      const float x = SideSign(side) * -3.5f * static_cast<float>(unum);
      viewers.push_back(world.AddBody(side, unum, x, 2.75f * static_cast<float>(unum - 6)));
    }
  }
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  std::size_t bytes = 0;
  for (int cycle = 0; cycle < 300; ++cycle) {
    for (int i : viewers) {
      // The drive turns 0.05 rad per cycle, a full circle in about 126 cycles, and each index is
      // 0.35 rad ahead of the one before, so the players move apart.
      const float turn = 0.05f * static_cast<float>(cycle + 7 * i);
      world.SetDrive(i, Vector3f(60.0f * std::cos(turn), 60.0f * std::sin(turn), 0.0f));
      Viewer viewer;
      viewer.body = i;
      // Sizes in the first cycle only and mypos for every other body bring the optional parts into
      // the hash as well.
      viewer.sendSizes = cycle == 0;
      viewer.sendMyPos = i % 2 == 0;
      const std::string text = noisy.Write(world, referee, viewer, teams);
      // The hash runs on over all 6600 texts, so the order of the viewers counts as much as the
      // bytes. Reading them as unsigned char keeps bytes above 127 from being sign-extended.
      for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
      bytes += text.size();
    }
    // The left's eleven were added first, so index 8 is its number 9.
    if (cycle == 100) world.Kick(viewers[8], 30.0f, 100.0f);
    world.Step(false);
    referee.Update(world);
  }
  // The length is checked apart from the hash: if it still holds, characters changed but their
  // number did not.
  EXPECT_EQ(bytes, 10735102u);
  EXPECT_EQ(hash, 12349519144021726293ULL);
}

// Team names of any length, as the library takes them: the same text as a
// short one in its place.
TEST_F(SensationTest, TeamNameOfAnyLengthIsWrittenWhole) {
  const int me = world.AddBody(Side::kLeft, 1, -10.0f, 0.0f);
  world.AddBody(Side::kLeft, 2, -5.0f, 3.0f);
  world.AddBody(Side::kRight, 7, 5.0f, -3.0f);
  Viewer viewer;
  viewer.body = me;
  for (const std::size_t length : {0, 63, 64, 300}) {  // with the side letter: 1 to 301 bytes
    const std::string name(length, 'n');
    // Equal noise and seed give both writers the same numbers, so the texts can differ only in the
    // names.
    SensationWriter shortNames(0.2f, 5);
    SensationWriter longNames(0.2f, 5);
    std::string expected = shortNames.Write(world, referee, viewer, {{"L", "R"}});
    for (const char* side : {"(team L)", "(team R)"}) {
      const std::size_t at = expected.find(side);
      ASSERT_NE(at, std::string::npos);
      // "(team " is six characters long, so the letter is at offset 6. One replacement per side is
      // enough: the viewer sees one mate and one opponent, and its own "(team left)" does not
      // match.
      expected.replace(at + 6, 1, name + (side[6] == 'L' ? "l" : "r"));
    }
    EXPECT_EQ(longNames.Write(world, referee, viewer, {{name + "l", name + "r"}}), expected) << length;
  }
}

TEST_F(SensationTest, MyposIsTheWorldPositionOnEitherSide) {
  const int me = world.AddBody(Side::kRight, 3, 12.5f, -7.25f);
  Viewer viewer;
  viewer.body = me;
  viewer.sendMyPos = true;
  const std::string text = Write(world, viewer);
  // Unlike the percepts, mypos is not turned for the right side: 12.5 and -7.25 keep their signs.
  EXPECT_NE(text.find(" (mypos 12.5 -7.25 0.22))"), std::string::npos) << text;
}

TEST_F(SensationTest, AgentLocalisingFromTheFlagsFindsItselfOnEitherSide) {
  struct Case {
    Side side;
    float x, y;
  };
  const Case cases[] = {{Side::kLeft, -10.0f, 5.0f},
                        {Side::kRight, 20.0f, -7.0f},
                        {Side::kRight, -40.0f, 30.0f},
                        {Side::kLeft, 51.0f, -33.0f}};
  for (const Case& c : cases) {
    // A world of its own for each case, or the players of earlier cases would still be standing in
    // it.
    World here;
    here.PlaceBall(3.0f, -4.0f);
    Viewer viewer;
    viewer.body = here.AddBody(c.side, 6, c.x, c.y);
    const std::string text = Write(here, viewer);
    const bool right = c.side == Side::kRight;
    const float s = right ? -1.0f : 1.0f;
    const Vector3f me = Localise(text, right);
    EXPECT_NEAR(me.x(), s * c.x, 0.01f) << text;
    EXPECT_NEAR(me.y(), s * c.y, 0.01f);
    // Height changes sign too: a right player finds itself at z = -0.22, and the ball below comes
    // out at -0.111.
    EXPECT_NEAR(me.z(), s * kAgentRadius, 0.01f);
    // Everything else then lands where it is, in the team frame too.
    const Polar ball = Percept(text, "(Ball");
    const Vector3f seen = me + Direction(ball) * static_cast<float>(ball.distance);
    EXPECT_NEAR(seen.x(), s * 3.0f, 0.01f);
    EXPECT_NEAR(seen.y(), s * -4.0f, 0.01f);
    EXPECT_NEAR(seen.z(), s * kBallRadius, 0.01f);
  }
}

TEST_F(SensationTest, NoiseFollowsTheSeed) {
  const int me = world.AddBody(Side::kLeft, 6, -10.0f, 5.0f);
  Viewer viewer;
  viewer.body = me;
  const std::string exact = Write(world, viewer);
  SensationWriter a(1.0f, 7);
  SensationWriter b(1.0f, 7);
  SensationWriter c(1.0f, 8);
  const std::string first = a.Write(world, referee, viewer, teams);
  // Two writers with one seed must agree to the byte, so the noise may not draw on anything the
  // writers share.
  EXPECT_EQ(first, b.Write(world, referee, viewer, teams));
  EXPECT_NE(first, c.Write(world, referee, viewer, teams));
  EXPECT_NE(first, exact);
  // About a degree off: the agent still finds itself within a few metres.
  const Vector3f me3 = Localise(first, false);
  EXPECT_NEAR(me3.x(), -10.0f, 3.0f);
  EXPECT_NEAR(me3.y(), 5.0f, 3.0f);
}

}  // namespace
}  // namespace matchsim
