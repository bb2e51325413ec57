// Means with 95 % confidence intervals for the small samples a league
// yields (tens of matches), where the normal approximation is too narrow.
#ifndef LEAGUE_STATS_H_
#define LEAGUE_STATS_H_

#include <vector>

namespace league {

/// The 97.5 % point of Student's t distribution with `df` degrees of freedom
/// (df >= 1): a mean's two-sided 95 % interval reaches this many standard
/// errors either side. 12.706 for 1, 2.262 for 9, tending to 1.960.
double StudentT975(int df);

/// A sample's mean and its 95 % interval by Student's t.
struct Estimate {
  int n = 0;
  double mean = 0.0;  // 0 without samples
  double sd = 0.0;    // sample standard deviation (n - 1 in the divisor); 0 below 2 samples
  double t = 0.0;     // StudentT975(n - 1); 0 below 2 samples
  double low = 0.0;   // mean - t * sd / sqrt(n); the mean itself below 2 samples
  double high = 0.0;  // mean + t * sd / sqrt(n)
  bool hasInterval() const { return n >= 2; }
};

Estimate MeanWithInterval(const std::vector<double>& samples);

}  // namespace league

#endif  // LEAGUE_STATS_H_
