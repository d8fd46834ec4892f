#include "host/report/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace vk::host::report {

namespace {

constexpr double kPi = 3.14159265358979323846;

double sorted_percentile(const std::vector<double> &sorted, double p) {
  const double rank = p / 100.0 * double(sorted.size() - 1);
  const auto below = std::size_t(std::floor(rank));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (rank - double(below)) * (sorted[above] - sorted[below]);
}

double mean_of(const std::vector<double> &values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// splitmix64: a small generator whose output is the same on every platform and library.
struct Draws {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return std::size_t(next() % n); }
};

double statistic_of(std::vector<double> values, Statistic statistic) {
  if (statistic == Statistic::mean) return mean_of(values);
  std::sort(values.begin(), values.end());
  return sorted_percentile(values, 99);
}

}  // namespace

double percentile(std::vector<double> values, double p) {
  if (values.empty()) throw std::invalid_argument("percentile of no values");
  if (!(p >= 0 && p <= 100)) throw std::invalid_argument("percentile outside 0 to 100");
  std::sort(values.begin(), values.end());
  return sorted_percentile(values, p);
}

Summary summarize(const std::vector<double> &values) {
  if (values.empty()) throw std::invalid_argument("summary of no values");
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  Summary s;
  s.count = sorted.size();
  s.min = sorted.front();
  s.max = sorted.back();
  s.p1 = sorted_percentile(sorted, 1);
  s.p5 = sorted_percentile(sorted, 5);
  s.p50 = sorted_percentile(sorted, 50);
  s.p95 = sorted_percentile(sorted, 95);
  s.p99 = sorted_percentile(sorted, 99);
  s.mean = mean_of(sorted);
  if (s.count > 1) {
    double sum2 = 0;
    for (double v : sorted) sum2 += (v - s.mean) * (v - s.mean);
    s.sd = std::sqrt(sum2 / double(s.count - 1));
  }
  return s;
}

double normal_share_inside(double k) {
  return 1.0 - std::exp(-k * k / 2.0);
}

Spread spread_of(const std::vector<Point> &points) {
  if (points.size() < 3) throw std::invalid_argument("a spread needs at least three points");
  Spread s;
  for (Point p : points) {
    s.mean.x += p.x;
    s.mean.y += p.y;
  }
  const double n = double(points.size());
  s.mean.x /= n;
  s.mean.y /= n;
  for (Point p : points) {
    const double dx = p.x - s.mean.x, dy = p.y - s.mean.y;
    s.sxx += dx * dx;
    s.sxy += dx * dy;
    s.syy += dy * dy;
  }
  s.sxx /= n - 1;
  s.sxy /= n - 1;
  s.syy /= n - 1;
  return s;
}

Spread::Axes Spread::axes(double k) const {
  // Eigenvalues of the symmetric 2x2 covariance.
  const double half_trace = (sxx + syy) / 2;
  const double root = std::hypot((sxx - syy) / 2, sxy);
  const double big = half_trace + root, small = std::max(half_trace - root, 0.0);
  const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
  return {k * std::sqrt(big), k * std::sqrt(small), angle};
}

double Spread::distance2(Point p) const {
  const double dx = p.x - mean.x, dy = p.y - mean.y;
  const Axes a = axes(1);
  // In the ellipse's own axes, where the covariance is diagonal.
  const double c = std::cos(a.angle), s = std::sin(a.angle);
  const double u = dx * c + dy * s, v = -dx * s + dy * c;
  const double scale = std::max(std::abs(a.major), 1e-300);
  auto part = [&](double along, double sigma) {
    if (sigma > 1e-9 * scale) return along * along / (sigma * sigma);
    // A degenerate axis: no spread across it, so only points on the line are finite.
    return std::abs(along) <= 1e-9 * scale ? 0.0 : std::numeric_limits<double>::infinity();
  };
  if (a.major == 0) return dx == 0 && dy == 0 ? 0.0 : std::numeric_limits<double>::infinity();
  return part(u, a.major) + part(v, a.minor);
}

std::vector<Point> Spread::ellipse(double k, int points) const {
  const Axes a = axes(k);
  const double c = std::cos(a.angle), s = std::sin(a.angle);
  std::vector<Point> out;
  out.reserve(std::size_t(points) + 1);
  for (int i = 0; i <= points; ++i) {
    const double t = 2 * kPi * i / points;
    const double u = a.major * std::cos(t), v = a.minor * std::sin(t);
    out.push_back({mean.x + u * c - v * s, mean.y + u * s + v * c});
  }
  return out;
}

double Spread::share_inside(const std::vector<Point> &points, double k) const {
  if (points.empty()) return 0;
  // A hair of tolerance, so that a point on the ellipse counts as inside.
  const double limit = k * k * (1 + 1e-12);
  const auto inside =
      std::count_if(points.begin(), points.end(), [&](Point p) { return distance2(p) <= limit; });
  return double(inside) / double(points.size());
}

std::vector<std::size_t> convergence_counts(std::size_t total) {
  std::vector<std::size_t> counts;
  if (total == 0) return counts;
  const std::size_t first = std::min<std::size_t>(10, total);
  constexpr int kSteps = 12;
  for (int i = 0; i <= kSteps; ++i) {
    const double n = double(first) * std::pow(double(total) / double(first), double(i) / kSteps);
    const auto count = std::size_t(std::llround(n));
    if (counts.empty() || count > counts.back()) counts.push_back(count);
  }
  if (counts.back() != total) counts.push_back(total);
  return counts;
}

std::vector<ConvergencePoint> convergence(const std::vector<double> &values, Statistic statistic,
                                          int resamples, std::uint64_t seed) {
  std::vector<ConvergencePoint> out;
  Draws draws{seed};
  std::vector<double> sample, estimates;
  for (std::size_t n : convergence_counts(values.size())) {
    const std::vector<double> first(values.begin(), values.begin() + std::ptrdiff_t(n));
    estimates.clear();
    for (int r = 0; r < resamples; ++r) {
      sample.clear();
      for (std::size_t i = 0; i < n; ++i) sample.push_back(first[draws.below(n)]);
      estimates.push_back(statistic_of(sample, statistic));
    }
    std::sort(estimates.begin(), estimates.end());
    const double value = statistic_of(first, statistic);
    if (estimates.empty()) {
      out.push_back({n, value, value, value});
    } else {
      out.push_back(
          {n, value, sorted_percentile(estimates, 2.5), sorted_percentile(estimates, 97.5)});
    }
  }
  return out;
}

Histogram histogram(const std::vector<double> &values) {
  Histogram h;
  if (values.empty()) return h;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  h.lo = *lo;
  const double span = *hi - *lo;
  std::size_t bins = 1;
  if (span > 0) {
    const double iqr = percentile(values, 75) - percentile(values, 25);
    const double width = 2 * iqr / std::cbrt(double(values.size()));
    bins = width > 0 ? std::size_t(std::ceil(span / width)) : std::size_t(std::sqrt(values.size()));
    bins = std::clamp<std::size_t>(bins, 1, 60);
  }
  h.width = span > 0 ? span / double(bins) : 1;
  if (span == 0) h.lo -= 0.5;
  h.counts.assign(bins, 0);
  for (double v : values) {
    auto bin = std::size_t((v - h.lo) / h.width);
    h.counts[std::min(bin, bins - 1)]++;
  }
  return h;
}

double circular_mean_degrees(const std::vector<double> &angles) {
  double s = 0, c = 0;
  for (double a : angles) {
    s += std::sin(a * kPi / 180);
    c += std::cos(a * kPi / 180);
  }
  double mean = std::atan2(s, c) * 180 / kPi;
  return mean <= -180 ? mean + 360 : mean;
}

double unwrap_degrees(double angle, double centre) {
  return angle - 360.0 * std::round((angle - centre) / 360.0);
}

}  // namespace vk::host::report
