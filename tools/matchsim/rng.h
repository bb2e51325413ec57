// The simulator's only source of chance: a seeded SplitMix64 stream. The
// same seed gives the same numbers on every machine, and nothing else (the
// clock, rand()) ever feeds a match.
#ifndef MATCHSIM_RNG_H_
#define MATCHSIM_RNG_H_

#include <cmath>
#include <cstdint>

namespace matchsim {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : mState(seed) {}

  /// The next 64 random bits.
  std::uint64_t Next() {
    std::uint64_t z = (mState += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  /// Uniform in (0, 1]: never 0, so its logarithm is finite.
  double Uniform() { return (static_cast<double>(Next() >> 11) + 1.0) * (1.0 / 9007199254740992.0); }

  /// Standard normal (mean 0, deviation 1), by the Box-Muller transform.
  /// Draws two uniforms per call and keeps nothing back.
  double Gaussian() {
    const double u1 = Uniform();
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  std::uint64_t mState;
};

}  // namespace matchsim

#endif  // MATCHSIM_RNG_H_
