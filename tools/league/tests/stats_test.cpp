/*
 * Checks the t quantiles and the 95 % confidence interval of a mean against table values and hand
 * calculation. MeanWithInterval is expected to combine the sample's mean and standard deviation
 * with StudentT975 at n - 1 degrees of freedom.
 */
#include "stats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace league {
namespace {

// The table runs from 1 degree of freedom, where the tails are heaviest, to 100000, where t is
// close to the normal distribution's 1.96.
TEST(StatsTest, StudentT975MatchesTheTables) {
  const struct {
    int df;
    double t;
  } cases[] = {
      {1, 12.706205},  {2, 4.302653},    {3, 3.182446},      {4, 2.776445},  {5, 2.570582},
      {9, 2.262157},   {19, 2.093024},   {30, 2.042272},     {39, 2.022691}, {79, 1.990450},
      {100, 1.983972}, {1000, 1.962339}, {100000, 1.959988},
  };
  for (const auto& c : cases) EXPECT_NEAR(StudentT975(c.df), c.t, 1e-5) << c.df;
}

TEST(StatsTest, MeanAndIntervalAsComputedByHand) {
  // sd = sqrt(sum of squared deviations / (n - 1)); half width = t * sd / sqrt(n).
  const struct {
    std::vector<double> samples;
    double mean, sd, low, high;
  } cases[] = {
      // Deviations -0.5 1.5 -1.5 0.5: squares 5, sd sqrt(5/3), t(3) 3.182446.
      {{0, 2, -1, 1}, 0.5, 1.2909944, 0.5 - 3.182446 * 1.2909944 / 2, 0.5 + 3.182446 * 1.2909944 / 2},
      // Two samples: sd |a - b| / sqrt(2), t(1) 12.706205.
      {{1, 3}, 2.0, std::sqrt(2.0), 2.0 - 12.706205, 2.0 + 12.706205},
      // No spread: the interval is the mean.
      {{1, 1, 1}, 1.0, 0.0, 1.0, 1.0},
      {{-0.5, 0.5, 0.0, 0.0, 1.0, -1.0},
       0.0,
       std::sqrt(2.5 / 5),
       -2.570582 * std::sqrt(0.5 / 6),
       2.570582 * std::sqrt(0.5 / 6)},
  };
  for (const auto& c : cases) {
    const Estimate e = MeanWithInterval(c.samples);
    EXPECT_EQ(e.n, static_cast<int>(c.samples.size()));
    EXPECT_TRUE(e.hasInterval());
    EXPECT_NEAR(e.mean, c.mean, 1e-9);
    EXPECT_NEAR(e.sd, c.sd, 1e-6);
    // The bounds get a wider tolerance than the mean because the expected values rest on t and sd
    // rounded to six or seven decimals.
    EXPECT_NEAR(e.low, c.low, 1e-5);
    EXPECT_NEAR(e.high, c.high, 1e-5);
  }
}

// The standard deviation divides by n - 1, so it needs two samples. With one, low and high fall
// together on the mean and t stays 0; a caller has to ask hasInterval() before taking that for a
// real interval.
TEST(StatsTest, BelowTwoSamplesThereIsNoInterval) {
  const Estimate none = MeanWithInterval({});
  EXPECT_EQ(none.n, 0);
  EXPECT_FALSE(none.hasInterval());
  EXPECT_EQ(none.mean, 0.0);
  const Estimate one = MeanWithInterval({3.0});
  EXPECT_FALSE(one.hasInterval());
  EXPECT_EQ(one.mean, 3.0);
  EXPECT_EQ(one.low, 3.0);
  EXPECT_EQ(one.high, 3.0);
  EXPECT_EQ(one.t, 0.0);
}

}  // namespace
}  // namespace league
