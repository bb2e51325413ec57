// What an agent perceives: the text of its sensation message.
//
//   S(GameState (time 1.2) (playmode PlayOn) (unum 9) (team left) ...)
//    (Vision (Flag1_l (pol 59.6 -145.2 -0.2)) ... (Ball (pol 2.1 10.5 -3))
//            (Player (team Vantrel) (id 3) (pol 20.4 95.1 0)) (mypos -2 0 0.22))
//
// Every percept is polar: distance in metres, theta in degrees in the x-y
// plane from +x towards +y, phi in degrees upwards from that plane. The
// offsets are taken in the agent's team frame (the world frame negated for
// the right side), measured from the centre of its body; "mypos" is in the
// world frame.
#ifndef MATCHSIM_PERCEPTION_H_
#define MATCHSIM_PERCEPTION_H_

#include <array>
#include <cstdint>
#include <string>

#include "referee.h"
#include "rng.h"
#include "tesk/vector.h"
#include "world.h"

namespace matchsim {

struct Polar {
  double distance;
  double theta;
  double phi;
};

/// The polar form of an offset; the zero offset gives (0, 0, 0).
Polar ToPolar(const tesk::Vector3f& offset);

/// A number as the wire carries it: printf's "%.*f" with `decimals` (0 to
/// kMaxDecimals) decimals, then no trailing zeros, no point for whole values,
/// never "-0". The digits are printf's to the byte (rounded from the exact
/// binary value, ties to even), written without printf's multi-precision
/// arithmetic.
std::string FormatNumber(double value, int decimals);

/// The same text, appended to *out; allocates only when *out must grow.
void AppendNumber(std::string* out, double value, int decimals);

/// The most decimals AppendNumber writes; more are taken as this many.
constexpr int kMaxDecimals = 20;

/// One agent's point of view.
struct Viewer {
  int body = -1;           // its body in the world; -1 before it has one
  bool sendSizes = false;  // add the field and body sizes to the GameState
  bool sendMyPos = false;  // add "mypos" to the Vision
};

class SensationWriter {
 public:
  /// `noiseDeg` > 0 adds Gaussian errors of that many degrees to every
  /// angle and of the same size (in radians) to every distance, relative to
  /// it, drawn from a stream seeded with `seed`.
  SensationWriter(float noiseDeg, std::uint64_t seed);

  /// The whole message, kind letter 'S' included; players are named by the
  /// team names in `teams` (by side). An agent without a body sees nothing
  /// and gets the GameState alone.
  std::string Write(const World& world, const Referee& referee, const Viewer& viewer,
                    const std::array<std::string, 2>& teams);
  /// The same into *text, whose room is kept from message to message.
  void Write(const World& world, const Referee& referee, const Viewer& viewer,
             const std::array<std::string, 2>& teams, std::string* text);

 private:
  /// Writes " (pol DISTANCE THETA PHI)" at `at`, noise and all; returns its end.
  char* WritePercept(char* at, const tesk::Vector3f& teamOffset);

  float mNoiseDeg;
  Rng mRng;
};

}  // namespace matchsim

#endif  // MATCHSIM_PERCEPTION_H_
