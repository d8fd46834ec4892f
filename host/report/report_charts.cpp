/*
 * Draws the report's charts with cairo and writes each as a PNG. write_charts goes through the
 * data the report holds, picks a file name for each chart and calls the function that draws it.
 * Those functions share one path: find the data's range, pad it, lay two Scales over the plotting
 * area of a Chart, draw the axes, then the data on top, and write the file last. Colour, line
 * width and clip are state of the Chart's cairo context and stay in force until changed, so the
 * order of the drawing calls matters.
 */
#include "host/report/report_charts.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

#include "host/view/cairo_image.h"
#include "host/view/png.h"

namespace vk::host::report {

namespace {

constexpr double kInk[3] = {0.12, 0.12, 0.14};
constexpr double kGrid[3] = {0.87, 0.88, 0.9};
constexpr double kPointColour[3] = {0.12, 0.35, 0.75};
// The 1, 2 and 3-sigma rings, darkest inside.
constexpr double kRingColour[3][3] = {{0.8, 0.15, 0.1}, {0.9, 0.45, 0.1}, {0.85, 0.65, 0.1}};
constexpr double kMeanColour[3] = {0.12, 0.35, 0.75};
constexpr double kP99Colour[3] = {0.75, 0.2, 0.55};

// The colour stays the context's source for every later stroke and fill until another is set.
void rgb(cairo_t *cr, const double c[3], double alpha = 1) {
  cairo_set_source_rgba(cr, c[0], c[1], c[2], alpha);
}

// %g keeps six significant digits, so a tick summed up to 0.30000000000000004 prints as 0.3.
// Values within 1e-12 of zero print as plain 0, not as -0 or 1e-17.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return text;
}

std::string percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", share * 100);
  return text;
}

// A value range on a pixel range, linear or logarithmic, with round ticks.
struct Scale {
  // p0 is the pixel of lo and p1 that of hi. p0 may be the larger, as on the vertical axes, where
  // pixel rows count downwards. hi must differ from lo, and a logarithmic scale needs both above
  // zero.
  double lo, hi, p0, p1;
  bool log = false;
  double map(double v) const {
    // Equal ratios take equal lengths: with lo 1, hi 100, p0 0 and p1 200, the value 10 lands on
    // pixel 100.
    if (log) return p0 + std::log(v / lo) / std::log(hi / lo) * (p1 - p0);
    return p0 + (v - lo) / (hi - lo) * (p1 - p0);
  }
  std::vector<double> ticks() const {
    std::vector<double> out;
    if (log) {
      for (double d = std::pow(10, std::ceil(std::log10(lo) - 1e-9)); d <= hi * (1 + 1e-9); d *= 10)
        for (double m : {1.0, 2.0, 5.0})
          if (d * m >= lo && d * m <= hi) out.push_back(d * m);
      return out;
    }
    // The step is the smallest of 1, 2, 5 or 10 times a power of ten that is at least a sixth of
    // the range, which gives seven ticks at most. For 0 to 100, raw is 16.7 and p is 10, so the
    // step is 20.
    const double raw = (hi - lo) / 6, p = std::pow(10, std::floor(std::log10(raw)));
    double step = 10 * p;
    for (double k : {1.0, 2.0, 5.0})
      if (k * p >= raw) {
        step = k * p;
        break;
      }
    // The small tolerances keep a tick that falls on either end of the range despite rounding. A
    // sum that should have reached zero but missed it by a rounding error is stored as exactly 0.
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
      out.push_back(std::fabs(v) < step * 1e-9 ? 0 : v);
    return out;
  }
};

// A range with a margin, never empty.
std::pair<double, double> padded(double lo, double hi, double margin = 0.05) {
  // Scale divides by the width of the range, so a range with almost none is widened by 1 % of its
  // value or by 0.5, whichever is more: 200 to 200 becomes 198 to 202, and 0 to 0 becomes -0.5 to
  // 0.5.
  if (!(hi - lo > 1e-12 * std::max(1.0, std::fabs(hi)))) {
    const double half = std::max(std::fabs(hi) * 0.01, 0.5);
    return {lo - half, hi + half};
  }
  const double pad = (hi - lo) * margin;
  return {lo - pad, hi + pad};
}

// One chart: a white page with a title, the plotting area and its axes.
class Chart {
 public:
  // Margins in pixels around the plotting area; the tick labels and axis titles are drawn in them.
  static constexpr double kLeft = 90, kRight = 30, kTop = 60, kBottom = 70;

  explicit Chart(const std::string &title)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kChartWidth, kChartHeight)),
        cr_(cairo_create(surface_)) {
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    rgb(cr_, kInk);
    draw_text(cr_, kChartWidth / 2.0, 28, title, 18, 0.5);
  }
  ~Chart() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  // The destructor releases both cairo objects, so a copy would release them a second time.
  Chart(const Chart &) = delete;
  Chart &operator=(const Chart &) = delete;

  cairo_t *cr() const { return cr_; }
  double x0() const { return kLeft; }
  double x1() const { return kChartWidth - kRight; }
  double y0() const { return kChartHeight - kBottom; }  // the bottom, in pixels
  double y1() const { return kTop; }

  // To be called before the data is drawn, since cairo paints over what is there and the grid
  // would otherwise cross the data. The frame is stroked after the grid, which keeps its edges
  // dark where a grid line coincides with them.
  void axes(const Scale &x, const Scale &y, const std::string &x_title,
            const std::string &y_title) const {
    cairo_set_line_width(cr_, 1);
    rgb(cr_, kGrid);
    for (double v : x.ticks()) {
      cairo_move_to(cr_, x.map(v), y0());
      cairo_line_to(cr_, x.map(v), y1());
    }
    for (double v : y.ticks()) {
      cairo_move_to(cr_, x0(), y.map(v));
      cairo_line_to(cr_, x1(), y.map(v));
    }
    cairo_stroke(cr_);
    rgb(cr_, kInk);
    cairo_rectangle(cr_, x0(), y1(), x1() - x0(), y0() - y1());
    cairo_stroke(cr_);
    for (double v : x.ticks()) draw_text(cr_, x.map(v), y0() + 16, number(v), 12, 0.5);
    for (double v : y.ticks()) draw_text(cr_, x0() - 8, y.map(v), number(v), 12, 1);
    draw_text(cr_, (x0() + x1()) / 2, kChartHeight - 24, x_title, 14, 0.5);
    draw_text(cr_, 22, (y0() + y1()) / 2, y_title, 14, 0.5, -1.5707963267948966);
  }
  // cairo_clip intersects with the clip already set and uses up the path; unclip goes back to the
  // whole surface.
  void clip() const {
    cairo_rectangle(cr_, x0(), y1(), x1() - x0(), y0() - y1());
    cairo_clip(cr_);
  }
  void unclip() const { cairo_reset_clip(cr_); }

  void write(const std::filesystem::path &file) const {
    // Cairo may hold back drawing, so it is flushed before the surface's pixels are read.
    cairo_surface_flush(surface_);
    write_png(file, image_from(surface_));
  }

 private:
  cairo_surface_t *surface_;
  cairo_t *cr_;
};

// The footprint: a degree of longitude drawn cos(latitude) as wide as a degree of latitude,
// so that the ellipses have their true shape on the ground.
void footprint_chart(const Footprint &f, const std::filesystem::path &file) {
  Chart chart("Landing footprint" + (f.body.empty() ? "" : " on " + f.body) + " (" +
              std::to_string(f.points.size()) + " runs)");
  // Starting from inverted infinities, the first point sets all four bounds.
  double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo, ylo = xlo, yhi = -xlo;
  auto grow = [&](Point p) {
    xlo = std::min(xlo, p.x);
    xhi = std::max(xhi, p.x);
    ylo = std::min(ylo, p.y);
    yhi = std::max(yhi, p.y);
  };
  for (Point p : f.points) grow(p);
  // The rings count too, so an ellipse reaching beyond the outermost run still fits.
  for (const Footprint::Ring &r : f.rings)
    for (Point p : r.outline) grow(p);
  std::tie(xlo, xhi) = padded(xlo, xhi, 0.08);
  std::tie(ylo, yhi) = padded(ylo, yhi, 0.08);
  // Equal ground scale on both axes: widen whichever range is short for its side.
  const double squash = std::max(std::cos(f.spread.mean.y * 3.14159265358979 / 180), 0.05);
  const double px_w = chart.x1() - chart.x0(), px_h = chart.y0() - chart.y1();
  // Degrees of latitude per pixel on each side. At latitude 60, squash is 0.5, so 10 degrees of
  // longitude count as 5. Its floor of 0.05 keeps the division below bounded near the poles.
  const double per_x = (xhi - xlo) * squash / px_w, per_y = (yhi - ylo) / px_h;
  if (per_x < per_y) {
    // Half of the missing range goes to each side, which keeps the centre. With an area of 800 by
    // 400 pixels, squash 0.5 and both ranges 4 degrees, per_y is 0.01, x needs 16 degrees and
    // grows by 6 on each side.
    const double grow_by = (per_y * px_w / squash - (xhi - xlo)) / 2;
    xlo -= grow_by;
    xhi += grow_by;
  } else {
    const double grow_by = (per_x * px_h - (yhi - ylo)) / 2;
    ylo -= grow_by;
    yhi += grow_by;
  }
  const Scale x{xlo, xhi, chart.x0(), chart.x1()}, y{ylo, yhi, chart.y0(), chart.y1()};
  chart.axes(x, y, f.longitude + " (deg)", f.latitude + " (deg)");
  cairo_t *cr = chart.cr();
  chart.clip();
  rgb(cr, kPointColour, 0.6);
  for (Point p : f.points) {
    cairo_arc(cr, x.map(p.x), y.map(p.y), 2.5, 0, 6.283185307179586);
    // Filled one by one, so that overlapping translucent dots add up to a darker spot.
    cairo_fill(cr);
  }
  cairo_set_line_width(cr, 2);
  for (std::size_t i = 0; i < f.rings.size(); ++i) {
    const Footprint::Ring &r = f.rings[i];
    // A ring after the third takes the third's colour.
    rgb(cr, kRingColour[std::min<std::size_t>(i, 2)]);
    for (std::size_t j = 0; j < r.outline.size(); ++j) {
      const double px = x.map(r.outline[j].x), py = y.map(r.outline[j].y);
      j ? cairo_line_to(cr, px, py) : cairo_move_to(cr, px, py);
    }
    cairo_stroke(cr);
  }
  chart.unclip();
  // The legend: each ring with the share a normal holds and the share of runs inside.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.88);
  // Each ring has a row of 24 pixels, plus 12 for the edges: three rings make a box 84 high.
  cairo_rectangle(cr, chart.x0() + 10, chart.y1() + 10, 400, 24.0 * double(f.rings.size()) + 12);
  cairo_fill(cr);
  for (std::size_t i = 0; i < f.rings.size(); ++i) {
    const Footprint::Ring &r = f.rings[i];
    const double ly = chart.y1() + 28 + 24.0 * double(i);
    rgb(cr, kRingColour[std::min<std::size_t>(i, 2)]);
    cairo_rectangle(cr, chart.x0() + 20, ly - 6, 22, 12);
    cairo_fill(cr);
    rgb(cr, kInk);
    draw_text(cr, chart.x0() + 50, ly,
              number(r.k) + " sigma: holds " + percent(r.normal_share) + " of a normal, " +
                  percent(r.share) + " of runs inside",
              13, 0);
  }
  chart.write(file);
}

void altitude_chart(const std::vector<AltitudeTrack> &tracks, const std::filesystem::path &file) {
  Chart chart("Altitude over time (" + std::to_string(tracks.size()) + " runs)");
  double t1 = 0, a0 = std::numeric_limits<double>::infinity(), a1 = -a0;
  for (const AltitudeTrack &t : tracks) {
    // The last time is taken as the track's latest, so a track must hold at least one sample.
    t1 = std::max(t1, t.t.back());
    for (double a : t.altitude) {
      a0 = std::min(a0, a / 1000);
      a1 = std::max(a1, a / 1000);
    }
  }
  const auto [tlo, thi] = padded(0, t1, 0.02);
  // Altitude 0 is kept in view: tracks between 20 and 100 km give 0 to 100, padded to -5 to 105.
  const auto [alo, ahi] = padded(std::min(a0, 0.0), a1);
  const Scale x{tlo, thi, chart.x0(), chart.x1()}, y{alo, ahi, chart.y0(), chart.y1()};
  chart.axes(x, y, "time (s)", "altitude (km)");
  cairo_t *cr = chart.cr();
  chart.clip();
  // Faint lines: where many runs agree the ink is dark.
  const double alpha = std::clamp(6.0 / double(tracks.size()), 0.04, 0.9);
  // Twelve runs give an alpha of 0.5; up to six are held at 0.9, and 150 or more at 0.04.
  rgb(cr, kPointColour, alpha);
  cairo_set_line_width(cr, 1.2);
  for (const AltitudeTrack &t : tracks) {
    for (std::size_t i = 0; i < t.t.size(); ++i) {
      const double px = x.map(t.t[i]), py = y.map(t.altitude[i] / 1000);
      i ? cairo_line_to(cr, px, py) : cairo_move_to(cr, px, py);
    }
    // One stroke for each track: within a single path, crossing lines would be painted once and
    // not darken.
    cairo_stroke(cr);
  }
  chart.write(file);
}

void convergence_chart(const MetricConvergence &c, const std::filesystem::path &file) {
  Chart chart(c.name + ": mean and 99th percentile against the number of runs");
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const auto *series : {&c.mean, &c.p99})
    for (const ConvergencePoint &p : *series) {
      // The range comes from the ends of the intervals, so the whole band fits.
      lo = std::min(lo, p.lo);
      hi = std::max(hi, p.hi);
    }
  // The axis starts at half the last count or lower, since a logarithmic scale cannot have equal
  // ends: a single point at 50 runs gives 25 to 50. The limits in the x scale turn a lone run into
  // 1 to 2. The mean series must not be empty.
  const double n1 = double(c.mean.back().n), n0 = std::min(double(c.mean.front().n), n1 / 2);
  const auto [vlo, vhi] = padded(lo, hi);
  const Scale x{std::max(n0, 1.0), std::max(n1, 2.0), chart.x0(), chart.x1(), true};
  const Scale y{vlo, vhi, chart.y0(), chart.y1()};
  chart.axes(x, y, "runs", c.name);
  cairo_t *cr = chart.cr();
  chart.clip();
  auto draw = [&](const std::vector<ConvergencePoint> &points, const double colour[3]) {
    // The 95 % bootstrap band, then the estimate.
    rgb(cr, colour, 0.18);
    // Out along the upper ends and back along the lower ones, so that the outline encloses the
    // band without crossing itself.
    for (std::size_t i = 0; i < points.size(); ++i)
      (i ? cairo_line_to : cairo_move_to)(cr, x.map(double(points[i].n)), y.map(points[i].hi));
    // The index is unsigned: it is tested before it is decremented, so the loop ends after 0 and
    // does nothing for an empty series.
    for (std::size_t i = points.size(); i-- > 0;)
      cairo_line_to(cr, x.map(double(points[i].n)), y.map(points[i].lo));
    cairo_close_path(cr);
    cairo_fill(cr);
    rgb(cr, colour);
    cairo_set_line_width(cr, 2);
    for (std::size_t i = 0; i < points.size(); ++i)
      (i ? cairo_line_to : cairo_move_to)(cr, x.map(double(points[i].n)), y.map(points[i].value));
    cairo_stroke(cr);
  };
  draw(c.mean, kMeanColour);
  draw(c.p99, kP99Colour);
  chart.unclip();
  const double ly = chart.y1() + 20;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.88);
  cairo_rectangle(cr, chart.x0() + 8, chart.y1() + 6, 370, 50);
  cairo_fill(cr);
  for (int i = 0; i < 2; ++i) {
    rgb(cr, i ? kP99Colour : kMeanColour);
    cairo_rectangle(cr, chart.x0() + 16, ly + 22 * i - 6, 22, 12);
    cairo_fill(cr);
    rgb(cr, kInk);
    draw_text(cr, chart.x0() + 46, ly + 22 * i,
              std::string(i ? "99th percentile" : "mean") + ", with its 95 % bootstrap interval",
              13, 0);
  }
  chart.write(file);
}

void histogram_chart(const DrawnValues &d, const std::filesystem::path &file) {
  const Histogram &h = d.histogram;
  Chart chart("Drawn values of " + d.name);
  // Needs at least one bin, as the result of max_element is dereferenced.
  const std::size_t most = *std::max_element(h.counts.begin(), h.counts.end());
  const double end = h.lo + h.width * double(h.counts.size());
  const auto [xlo, xhi] = padded(h.lo, end, 0.03);
  const Scale x{xlo, xhi, chart.x0(), chart.x1()};
  // Leaves 8 % above the tallest bar: 50 runs give an axis to 54. The tiny addend keeps the range
  // from being empty when every count is zero.
  const Scale y{0, double(most) * 1.08 + 1e-9, chart.y0(), chart.y1()};
  chart.axes(x, y, d.name, "runs");
  cairo_t *cr = chart.cr();
  rgb(cr, kPointColour, 0.75);
  for (std::size_t i = 0; i < h.counts.size(); ++i) {
    const double left = x.map(h.lo + h.width * double(i)),
                 right = x.map(h.lo + h.width * double(i + 1));
    // Half a pixel is left free on both sides, so a bin 10 pixels wide gets a bar of 9 and
    // neighbours stay apart. Bars for very narrow bins are still one pixel wide.
    cairo_rectangle(cr, left + 0.5, y.map(double(h.counts[i])), std::max(right - left - 1, 1.0),
                    y.map(0) - y.map(double(h.counts[i])));
    cairo_fill(cr);
  }
  chart.write(file);
}

}  // namespace

// Makes a metric's or parameter's name usable in a file name: "max q (Pa)" becomes "max_q__Pa_".
// The cast matters because isalnum is undefined for negative char values, which bytes outside
// ASCII can have.
std::string file_part(const std::string &name) {
  std::string out;
  for (char c : name)
    out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  return out.empty() ? "_" : out;
}

std::vector<std::string> write_charts(const Report &report, const std::filesystem::path &folder) {
  std::vector<std::string> names;
  // Records the bare name and returns the full path, so the list follows the order of drawing.
  auto add = [&](const std::string &name) {
    names.push_back(name);
    return folder / name;
  };
  if (report.footprint) footprint_chart(*report.footprint, add("footprint.png"));
  if (!report.tracks.empty()) altitude_chart(report.tracks, add("altitude.png"));
  for (const MetricConvergence &c : report.convergence)
    convergence_chart(c, add("convergence-" + file_part(c.name) + ".png"));
  for (const DrawnValues &d : report.drawn)
    histogram_chart(d, add("drawn-" + file_part(d.name) + ".png"));
  return names;
}

}  // namespace vk::host::report
