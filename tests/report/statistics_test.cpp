/*
 * Checks the report's statistics against figures known by hand or from theory, from percentiles
 * and footprint ellipses to convergence intervals and histograms. Each test builds its own input
 * in memory, so none depends on another or on their order. Where the input is random the seed is
 * fixed, yet the standard distributions may draw differently from one library to the next, so the
 * tolerances leave room for sampling error.
 */
#include "host/report/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace vk::host::report {
namespace {

TEST(Percentiles, OfAKnownListInterpolateBetweenRanks) {
  // 1..10 shuffled: rank p/100 * 9 between the sorted values.
  const std::vector<double> list = {7, 3, 10, 1, 9, 2, 8, 4, 6, 5};
  const struct {
    double p, expected;
  } cases[] = {{0, 1},    {1, 1.09},  {5, 1.45},  {25, 3.25},
               {50, 5.5}, {95, 9.55}, {99, 9.91}, {100, 10}};
  // For p = 95 the rank is 0.95 * 9 = 8.55, which lies 0.55 of the way from the ninth value to the
  // tenth: 9.55.
  for (const auto &c : cases) EXPECT_NEAR(percentile(list, c.p), c.expected, 1e-12) << c.p;
  EXPECT_EQ(percentile({4.5}, 99), 4.5);
  EXPECT_THROW(percentile({}, 50), std::invalid_argument);
  EXPECT_THROW(percentile(list, 101), std::invalid_argument);
}

TEST(Percentiles, TheSummaryHoldsEveryFigureOfTheTable) {
  const Summary s = summarize({7, 3, 10, 1, 9, 2, 8, 4, 6, 5});
  EXPECT_EQ(s.count, 10u);
  EXPECT_EQ(s.min, 1);
  EXPECT_EQ(s.max, 10);
  EXPECT_NEAR(s.p1, 1.09, 1e-12);
  EXPECT_NEAR(s.p5, 1.45, 1e-12);
  EXPECT_NEAR(s.p50, 5.5, 1e-12);
  EXPECT_NEAR(s.p95, 9.55, 1e-12);
  EXPECT_NEAR(s.p99, 9.91, 1e-12);
  EXPECT_NEAR(s.mean, 5.5, 1e-12);
  EXPECT_NEAR(s.sd, std::sqrt(55.0 / 6.0), 1e-12);  // sum of squares 82.5 over 9
  // A single value would make the n - 1 divisor zero, so the deviation is defined as 0.
  EXPECT_EQ(summarize({2}).sd, 0);
}

// A large correlated normal sample: the share inside each k-sigma ellipse is the
// two-dimensional normal's own, 1 - exp(-k^2/2).
TEST(Footprint, ALargeNormalSampleFillsItsSigmaEllipsesAsTheNormalDoes) {
  std::mt19937_64 rng(7);
  std::normal_distribution<double> normal;
  std::vector<Point> points;
  for (int i = 0; i < 200000; ++i) {
    const double a = normal(rng), b = normal(rng);
    // The shared draw a correlates the coordinates: variances 3^2 = 9 and 0.8^2 + 0.5^2 = 0.89,
    // covariance 3 * 0.8 = 2.4, as checked below.
    points.push_back({10 + 3 * a, -4 + 0.8 * a + 0.5 * b});
  }
  const Spread s = spread_of(points);
  EXPECT_NEAR(s.mean.x, 10, 0.03);
  EXPECT_NEAR(s.sxx, 9, 0.1);
  EXPECT_NEAR(s.sxy, 2.4, 0.05);
  EXPECT_NEAR(s.syy, 0.89, 0.02);
  EXPECT_NEAR(normal_share_inside(1), 0.3935, 5e-5);
  EXPECT_NEAR(normal_share_inside(2), 0.8647, 5e-5);
  EXPECT_NEAR(normal_share_inside(3), 0.9889, 5e-5);
  for (double k : {1.0, 2.0, 3.0})
    EXPECT_NEAR(s.share_inside(points, k), normal_share_inside(k), 0.004) << k;
}

TEST(Footprint, TheEllipsePolygonLiesAtItsSigmaDistance) {
  // distance2 is squared and measured in sigmas, so every corner of the k-sigma polygon must give
  // k * k, whichever way the ellipse is tilted.
  const Spread s = spread_of({{0, 0}, {2, 1}, {4, 3}, {1, 2}, {3, 0}});
  for (double k : {1.0, 2.0, 3.0})
    for (Point p : s.ellipse(k, 40)) EXPECT_NEAR(s.distance2(p), k * k, 1e-9);
  const Spread::Axes a = s.axes(2);
  EXPECT_GE(a.major, a.minor);
  // The axes' squares are the covariance's eigenvalues (times k^2): their product is its
  // determinant, their sum its trace.
  EXPECT_NEAR(a.major * a.major * a.minor * a.minor / 16, s.sxx * s.syy - s.sxy * s.sxy, 1e-9);
  EXPECT_NEAR((a.major * a.major + a.minor * a.minor) / 4, s.sxx + s.syy, 1e-9);
  // Two points are too few for a spread and are refused.
  EXPECT_THROW(spread_of({{0, 0}, {1, 1}}), std::invalid_argument);
}

TEST(Footprint, PointsOnALineAreInsideOnlyOnIt) {
  // Points on one line have a covariance with determinant zero, which cannot be inverted. Of the
  // two points tested, (1.5, 1.5) is on the line and counts, while (1.5, 1.6) is just off it and
  // does not, even at 3 sigma: a share of 0.5.
  const Spread s = spread_of({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  EXPECT_EQ(s.share_inside({{1.5, 1.5}, {1.5, 1.6}}, 3), 0.5);
}

TEST(Footprint, LongitudesAcrossTheDateLineStayTogether) {
  // The plain average of these would be 0, on the far side of the globe. Either sign of 180 is
  // accepted.
  EXPECT_NEAR(std::abs(circular_mean_degrees({179, -179, 178, -178})), 180, 1e-9);
  EXPECT_NEAR(circular_mean_degrees({10, 20, 30}), 20, 1e-9);
  // The first angle is moved by whole turns until it lies within 180 degrees of the second: -179 +
  // 360 = 181, and 170 - 360 = -190, which is 15 from -175.
  EXPECT_NEAR(unwrap_degrees(-179, 180), 181, 1e-12);
  EXPECT_NEAR(unwrap_degrees(170, -175), -190, 1e-12);
}

TEST(Convergence, IntervalsHoldTheValueAndNarrowAsRunsAreAdded) {
  std::mt19937_64 rng(3);
  std::normal_distribution<double> normal(100, 15);
  std::vector<double> values;
  for (int i = 0; i < 2000; ++i) values.push_back(normal(rng));
  for (Statistic statistic : {Statistic::mean, Statistic::p99}) {
    const auto points = convergence(values, statistic);
    ASSERT_GE(points.size(), 10u);
    EXPECT_EQ(points.front().n, 10u);
    EXPECT_EQ(points.back().n, values.size());
    for (const ConvergencePoint &p : points) {
      EXPECT_LE(p.lo, p.hi);
      // The slack of 1e-9 only absorbs rounding where a bound meets the value.
      EXPECT_LE(p.lo, p.value + 1e-9);
      EXPECT_GE(p.hi, p.value - 1e-9);
    }
    // Going from 10 to 2000 runs should narrow the mean's interval about sqrt(200) = 14 times; a
    // factor of 3 is asked so that the 99th percentile passes too.
    EXPECT_LT(points.back().hi - points.back().lo, (points.front().hi - points.front().lo) / 3);
    // The same values give the same intervals.
    EXPECT_EQ(convergence(values, statistic).back().lo, points.back().lo);
  }
  // The mean's interval at 2000 runs is about 1.96 * 15 / sqrt(2000) wide on each side.
  const auto mean = convergence(values, Statistic::mean).back();
  // The expected full width is about 1.31.
  EXPECT_NEAR(mean.hi - mean.lo, 2 * 1.96 * 15 / std::sqrt(2000.0), 0.3);
  EXPECT_TRUE(convergence({}, Statistic::mean).empty());
  // With fewer than the usual first 10 runs there is still a last point, at all three.
  EXPECT_EQ(convergence({1, 2, 3}, Statistic::mean).back().n, 3u);
}

TEST(Histograms, EveryValueFallsInOneBin) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> uniform(-2, 6);
  std::vector<double> values;
  for (int i = 0; i < 1000; ++i) values.push_back(uniform(rng));
  const Histogram h = histogram(values);
  std::size_t total = 0;
  for (std::size_t c : h.counts) total += c;
  // The upper edge of the last bin is the largest value itself, as checked below, so that value
  // must go into the last bin and not past it, or the total would fall short.
  EXPECT_EQ(total, values.size());
  EXPECT_GT(h.counts.size(), 5u);
  EXPECT_LE(h.counts.size(), 60u);
  EXPECT_NEAR(h.lo + h.width * double(h.counts.size()),
              *std::max_element(values.begin(), values.end()), 1e-9);
  // Equal values span no range to divide, so they must share a single bin that contains them.
  const Histogram same = histogram({3, 3, 3});
  ASSERT_EQ(same.counts.size(), 1u);
  EXPECT_EQ(same.counts[0], 3u);
  EXPECT_LE(same.lo, 3);
  EXPECT_GE(same.lo + same.width, 3);
}

}  // namespace
}  // namespace vk::host::report
