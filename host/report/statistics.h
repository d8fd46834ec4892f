// The statistics of a campaign's report, computed once here so that the page and the PNGs
// show the same numbers: percentiles and moments of a metric, the footprint's sigma ellipses
// with the share of points inside each, bootstrap intervals as the number of runs grows, and
// histogram bins.
#pragma once

#include <cstdint>
#include <vector>

namespace vk::host::report {

// The p-th percentile (0 to 100) of the values, interpolated linearly between the two nearest
// ranks (rank p/100 * (n - 1) of the sorted values). The values need not be sorted; none may
// be NaN. Throws std::invalid_argument for an empty list or p outside [0, 100].
double percentile(std::vector<double> values, double p);

struct Summary {
  std::size_t count = 0;
  double min = 0, p1 = 0, p5 = 0, p50 = 0, p95 = 0, p99 = 0, max = 0;
  double mean = 0;
  double sd = 0;  // sample standard deviation (n - 1); 0 for a single value
};
// Throws std::invalid_argument for an empty list.
Summary summarize(const std::vector<double> &values);

struct Point {
  double x, y;
};

// The share of a two-dimensional normal distribution that lies inside its k-sigma ellipse:
// 1 - exp(-k^2 / 2) (39.3 %, 86.5 % and 98.9 % for k = 1, 2, 3).
double normal_share_inside(double k);

// A sample's mean and covariance, and the ellipses of constant Mahalanobis distance k.
struct Spread {
  Point mean{0, 0};
  double sxx = 0, sxy = 0, syy = 0;  // sample covariance (n - 1)

  // The squared Mahalanobis distance of p from the mean; infinite off a degenerate spread's
  // line (a point on it is at its distance along the line).
  double distance2(Point p) const;
  // The semi-axes and the angle (radians, from +x) of the k-sigma ellipse.
  struct Axes {
    double major, minor, angle;
  };
  Axes axes(double k) const;
  // The k-sigma ellipse as a closed polygon of `points` vertices.
  std::vector<Point> ellipse(double k, int points = 96) const;
  // The share (0 to 1) of the points inside or on the k-sigma ellipse.
  double share_inside(const std::vector<Point> &points, double k) const;
};
// Throws std::invalid_argument for fewer than three points.
Spread spread_of(const std::vector<Point> &points);

// How a statistic settles as runs are added: for each count n (runs in index order), the
// statistic of the first n values and a 95 % bootstrap interval (the 2.5th and 97.5th
// percentiles of the statistic over `resamples` resamples of those n values, drawn with a
// fixed seed so that the same values give the same intervals).
struct ConvergencePoint {
  std::size_t n;
  double value, lo, hi;
};
enum class Statistic { mean, p99 };
std::vector<ConvergencePoint> convergence(const std::vector<double> &values, Statistic statistic,
                                          int resamples = 200, std::uint64_t seed = 1);
// The counts at which convergence is shown: about 12 steps from 10 runs to all of them,
// evenly spaced on a logarithmic scale, always ending at the number of values.
std::vector<std::size_t> convergence_counts(std::size_t total);

// Equal-width bins over [min, max]: their count by the Freedman-Diaconis rule (at least 1, at
// most 60), a single bin when all values are equal.
struct Histogram {
  double lo = 0, width = 1;
  std::vector<std::size_t> counts;
};
Histogram histogram(const std::vector<double> &values);

// The mean of angles in degrees on the circle, in (-180, 180], and each angle moved by whole
// turns to lie within 180 degrees of it: longitudes of a footprint that straddles the date
// line stay together.
double circular_mean_degrees(const std::vector<double> &angles);
double unwrap_degrees(double angle, double centre);

}  // namespace vk::host::report
