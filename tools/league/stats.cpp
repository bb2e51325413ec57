#include "stats.h"

#include <cmath>

namespace league {
namespace {

// The continued fraction of the incomplete beta function, evaluated by the
// modified Lentz method; converges quickly for x < (a + 1) / (a + b + 2).
double BetaFraction(double x, double a, double b) {
  constexpr double kTiny = 1e-300;
  constexpr double kEpsilon = 1e-15;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double fraction = d;
  for (int m = 1; m <= 1000; ++m) {
    // The even step, then the odd one.
    const double even = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m));
    d = 1.0 + even * d;
    c = 1.0 + even / c;
    if (std::fabs(d) < kTiny) d = kTiny;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    fraction *= d * c;
    const double odd = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
    d = 1.0 + odd * d;
    c = 1.0 + odd / c;
    if (std::fabs(d) < kTiny) d = kTiny;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1.0) < kEpsilon) break;
  }
  return fraction;
}

// The regularised incomplete beta function I_x(a, b), for 0 <= x <= 1.
double RegularisedBeta(double x, double a, double b) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double front =
      std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1.0) / (a + b + 2.0)) return front * BetaFraction(x, a, b) / a;
  return 1.0 - front * BetaFraction(1.0 - x, b, a) / b;
}

// P(|T| > t) for Student's t with `df` degrees of freedom.
double TwoSidedTail(double t, int df) {
  const double v = df;
  return RegularisedBeta(v / (v + t * t), v / 2.0, 0.5);
}

}  // namespace

double StudentT975(int df) {
  if (df < 1) return 0.0;
  // The tail falls as t grows: bisect for the t that leaves 5 % in both.
  double low = 0.0;
  double high = 16.0;
  while (TwoSidedTail(high, df) > 0.05) high *= 2.0;
  for (int i = 0; i < 200 && high - low > 1e-12; ++i) {
    const double mid = (low + high) / 2.0;
    (TwoSidedTail(mid, df) > 0.05 ? low : high) = mid;
  }
  return (low + high) / 2.0;
}

Estimate MeanWithInterval(const std::vector<double>& samples) {
  Estimate e;
  e.n = static_cast<int>(samples.size());
  if (e.n == 0) return e;
  double sum = 0.0;
  for (double x : samples) sum += x;
  e.mean = sum / e.n;
  e.low = e.high = e.mean;
  if (e.n < 2) return e;
  double squares = 0.0;
  for (double x : samples) squares += (x - e.mean) * (x - e.mean);
  e.sd = std::sqrt(squares / (e.n - 1));
  e.t = StudentT975(e.n - 1);
  const double half = e.t * e.sd / std::sqrt(static_cast<double>(e.n));
  e.low = e.mean - half;
  e.high = e.mean + half;
  return e;
}

}  // namespace league
