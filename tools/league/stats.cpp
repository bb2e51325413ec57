/*
 * Turns a list of samples into a mean with a 95 % interval, taking the interval's factor from
 * Boost's quantile of Student's t.
 */
#include "stats.h"

#include <boost/math/distributions/students_t.hpp>
#include <cmath>

namespace league {

double StudentT975(int df) {
  if (df < 1) return 0.0;
  return boost::math::quantile(boost::math::students_t(df), 0.975);
}

Estimate MeanWithInterval(const std::vector<double>& samples) {
  Estimate e;
  e.n = static_cast<int>(samples.size());
  if (e.n == 0) return e;
  double sum = 0.0;
  for (double x : samples) sum += x;
  e.mean = sum / e.n;
  e.low = e.high = e.mean;
  // One sample has no spread: n - 1 would divide by 0, so low and high stay at the mean.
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
