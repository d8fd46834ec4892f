#include "host/view/plot.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <tuple>

#include "host/view/cairo_image.h"
#include "host/view/output_file.h"
#include "host/view/png.h"

namespace vk::host {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
// The least span of a value axis, as a share of the largest size its values have (and at
// least of 1 unit): what varies less is rounding noise, drawn flat.
constexpr double kLeastShare = 1e-3;

struct Unit {
  double scale = 1;  // values are divided by it
  std::string name;
};

// Metres and metres per second as kilometres and kilometres per second from 10 km (10 km/s)
// on; any other unit as it is.
Unit display_unit(const std::string &unit, double max_abs) {
  if (unit == "m" && max_abs >= 10000) return {1000, "km"};
  if (unit == "m/s" && max_abs >= 10000) return {1000, "km/s"};
  return {1, unit};
}
Unit time_unit(double span) {
  if (span > 3 * 3600) return {3600, "h"};
  if (span > 20 * 60) return {60, "min"};
  return {1, "s"};
}

// A fixed number of decimals, without a negative zero.
std::string decimals_text(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  if (text[0] == '-' && std::strtod(text, nullptr) == 0) return text + 1;
  return text;
}

// An axis: a value range mapped onto a pixel range, linear or logarithmic, with ticks.
struct Axis {
  double lo = 0, hi = 1;  // values
  double p0 = 0, p1 = 1;  // pixels for lo and hi
  bool log = false;
  Unit unit;
  int ticks_wanted = 6;

  double map(double v) const {
    if (log) {
      v = std::max(v, lo);
      return p0 + (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) * (p1 - p0);
    }
    return p0 + (v - lo) / (hi - lo) * (p1 - p0);
  }
  // The step between linear ticks: 1, 2 or 5 times a power of ten, in display units.
  double step() const {
    const double raw = (hi - lo) / unit.scale / std::max(ticks_wanted, 1);
    const double p = std::pow(10, std::floor(std::log10(raw)));
    for (double k : {1.0, 2.0, 5.0})
      if (k * p >= raw * (1 - 1e-9)) return k * p;
    return 10 * p;
  }
  // Tick values: decades on a log axis; multiples of the step on a linear one.
  std::vector<double> ticks() const {
    std::vector<double> out;
    if (log) {
      for (double d = std::pow(10, std::ceil(std::log10(lo) - 1e-9)); d <= hi * (1 + 1e-9); d *= 10)
        out.push_back(d);
      return out;
    }
    const double step = this->step() * unit.scale;
    for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; ++k)
      out.push_back(k * step);
    return out;
  }
  // A tick's label, with as many decimals as the step needs, so that no two are alike.
  std::string label(double v) const {
    if (log) {
      // 1 m, 10 m, 100 m, 1 km, 10 km, ...
      if (v >= 1000) return decimals_text(v / 1000, 0) + " km";
      if (v >= 1) return decimals_text(v, 0) + " m";
      return decimals_text(v * 100, 0) + " cm";
    }
    const int decimals =
        static_cast<int>(std::clamp(std::ceil(-std::log10(step()) - 1e-9), 0.0, 15.0));
    return decimals_text(v / unit.scale, decimals);
  }
  std::string title(const std::string &name) const {
    return log || unit.name.empty() ? name : name + " (" + unit.name + ")";
  }
};

// The range a linear axis shows: what the values span, at least kLeastShare of their size,
// with a twentieth of room on each side.
std::pair<double, double> value_range(double lo, double hi) {
  const double least = kLeastShare * std::max({std::fabs(lo), std::fabs(hi), 1.0});
  if (!(hi - lo >= least)) {
    const double mid = 0.5 * (lo + hi);
    lo = mid - 0.5 * least;
    hi = mid + 0.5 * least;
  }
  const double pad = (hi - lo) * 0.05;
  return {lo - pad, hi + pad};
}

// A value axis over values[from, to): logarithmic for an altitude whose range spans two
// decades or more (values below 1 m shown at 1 m), else linear.
Axis value_axis(const std::vector<double> &values, std::size_t from, std::size_t to,
                const std::string &unit, bool may_be_log) {
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (std::size_t i = from; i < to; ++i)
    if (std::isfinite(values[i])) lo = std::min(lo, values[i]), hi = std::max(hi, values[i]);
  if (lo > hi) lo = hi = 0;
  Axis a;
  a.unit = display_unit(unit, std::max(std::fabs(lo), std::fabs(hi)));
  constexpr double kFloor = 1;
  if (may_be_log && hi >= 100 * std::max(kFloor, lo)) {
    a.log = true;
    a.lo = std::pow(10, std::floor(std::log10(std::max(kFloor, lo))));
    a.hi = std::pow(10, std::ceil(std::log10(hi)));
  } else {
    std::tie(a.lo, a.hi) = value_range(lo, hi);
  }
  return a;
}

struct Panel {
  double x, y, w, h;  // the plotting area
};

void set_rgb(cairo_t *cr, const double c[3]) {
  cairo_set_source_rgb(cr, c[0], c[1], c[2]);
}

constexpr double kInk[3] = {0.12, 0.12, 0.14};
constexpr double kGrid[3] = {0.86, 0.87, 0.9};
constexpr double kColours[][3] = {
    {0.12, 0.35, 0.75}, {0.85, 0.4, 0.1}, {0.2, 0.6, 0.3}, {0.55, 0.35, 0.7}, {0.6, 0.45, 0.2}};
constexpr double kTickSize = 11, kTitleSize = 12;

double text_width(cairo_t *cr, const std::string &s, double size) {
  cairo_save(cr);
  use_font(cr);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_restore(cr);
  return e.x_advance;
}

void text(cairo_t *cr, double x, double y, const std::string &s, double size, double align_x,
          double angle = 0) {
  draw_text(cr, x, y, s, size, align_x, angle);
}

// The widest tick label of a vertical axis.
double widest_label(cairo_t *cr, const Axis &a) {
  double w = 0;
  for (double v : a.ticks()) w = std::max(w, text_width(cr, a.label(v), kTickSize));
  return w;
}

// The room left of a panel for its value axis: the labels, a gap, the rotated title.
double axis_room(cairo_t *cr, const Axis &a) {
  return widest_label(cr, a) + 8 + kTitleSize + 10;
}

// Frame, grid, ticks and their labels of a panel with the given axes; what was drawn of each
// axis goes into the layout's axes.
void draw_axes(cairo_t *cr, const Panel &p, const Axis &x, const Axis &y,
               const std::string &x_title, const std::string &y_title, PlotAxis *x_drawn,
               PlotAxis *y_drawn) {
  cairo_set_line_width(cr, 1);
  set_rgb(cr, kGrid);
  for (double v : x.ticks()) {
    cairo_move_to(cr, x.map(v), p.y);
    cairo_line_to(cr, x.map(v), p.y + p.h);
  }
  for (double v : y.ticks()) {
    cairo_move_to(cr, p.x, y.map(v));
    cairo_line_to(cr, p.x + p.w, y.map(v));
  }
  cairo_stroke(cr);
  set_rgb(cr, kInk);
  cairo_rectangle(cr, p.x, p.y, p.w, p.h);
  cairo_stroke(cr);
  PlotAxis xd{x.lo, x.hi, x.log, {}, HUGE_VAL, -HUGE_VAL};
  for (double v : x.ticks()) {
    const std::string l = x.label(v);
    const double w = text_width(cr, l, kTickSize);
    text(cr, x.map(v), p.y + p.h + 14, l, kTickSize, 0.5);
    xd.labels.push_back(l);
    xd.label_left = std::min(xd.label_left, x.map(v) - w / 2);
    xd.label_right = std::max(xd.label_right, x.map(v) + w / 2);
  }
  PlotAxis yd{y.lo, y.hi, y.log, {}, p.x - 6, p.x - 6};
  for (double v : y.ticks()) {
    const std::string l = y.label(v);
    text(cr, p.x - 6, y.map(v), l, kTickSize, 1);
    yd.labels.push_back(l);
    yd.label_left = std::min(yd.label_left, p.x - 6 - text_width(cr, l, kTickSize));
  }
  if (!x_title.empty()) text(cr, p.x + p.w / 2, p.y + p.h + 32, x_title, kTitleSize, 0.5);
  text(cr, yd.label_left - 8 - kTitleSize / 2, p.y + p.h / 2, y_title, kTitleSize, 0.5, -kHalfPi);
  if (x_drawn) *x_drawn = xd;
  if (y_drawn) *y_drawn = yd;
}

// A line through (x[i], y[i]), reduced to the lowest and highest point of
// each pixel column so that long runs stay small files.
void draw_series(cairo_t *cr, const Axis &ax, const Axis &ay, const std::vector<double> &xs,
                 const std::vector<double> &ys, const double colour[3]) {
  set_rgb(cr, colour);
  cairo_set_line_width(cr, 1.8);
  bool started = false;
  long column = 0;
  double lo = 0, hi = 0, last = 0;
  auto flush = [&](double px) {
    if (!started) {
      cairo_move_to(cr, px, lo);
      started = true;
    } else {
      cairo_line_to(cr, px, lo);
    }
    if (hi != lo) cairo_line_to(cr, px, hi);
    cairo_line_to(cr, px, last);
  };
  bool open = false;
  double open_px = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!std::isfinite(ys[i])) continue;
    const double px = ax.map(xs[i]), py = ay.map(ys[i]);
    const long c = std::lround(std::floor(px));
    if (open && c == column) {
      lo = std::min(lo, py);
      hi = std::max(hi, py);
      last = py;
      continue;
    }
    if (open) flush(open_px);
    column = c;
    open_px = px;
    lo = hi = last = py;
    open = true;
  }
  if (open) flush(open_px);
  cairo_stroke(cr);
}

// A quantity drawn over time in a panel of its own.
struct TimePanel {
  std::string name, unit;
  const std::vector<double> *values;
  bool may_be_log = false;
};

// The samples of a descent: from the highest point in flight to the last sample in flight
// after it, when the vessel comes down to less than half that height; else an empty range.
std::pair<std::size_t, std::size_t> descent_of(const PlotSeries &s) {
  auto landed = [&](std::size_t i) { return i < s.landed.size() && s.landed[i]; };
  std::size_t top = s.t.size();
  for (std::size_t i = 0; i < s.t.size(); ++i)
    if (!landed(i) && (top == s.t.size() || s.altitude[i] > s.altitude[top])) top = i;
  if (top == s.t.size()) return {0, 0};
  std::size_t end = top;
  while (end + 1 < s.t.size() && !landed(end + 1)) ++end;
  if (end == top || !(s.altitude[top] > 0) || !(s.altitude[end] < 0.5 * s.altitude[top]))
    return {0, 0};
  return {top, end + 1};
}

void draw(cairo_t *cr, const std::string &title, const std::vector<double> &t,
          std::pair<double, double> span, const std::vector<TimePanel> &quantities,
          const PlotSeries *descent_series, std::pair<std::size_t, std::size_t> descent,
          const std::vector<PlotEvent> &events, PlotLayout &layout) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  layout.descent = descent.second > descent.first;
  const double t0 = span.first, t1 = std::max(span.second, t0 + 1e-3);
  // The samples within the time shown.
  const std::size_t from = std::lower_bound(t.begin(), t.end(), t0) - t.begin();
  const std::size_t to = std::upper_bound(t.begin(), t.end(), t1) - t.begin();

  std::vector<Axis> axes;
  double room = 0;
  for (const TimePanel &q : quantities) {
    axes.push_back(value_axis(*q.values, from, to, q.unit, q.may_be_log));
    room = std::max(room, axis_room(cr, axes.back()));
  }
  Axis speed_x, alt_y;
  double descent_room = 0;
  if (layout.descent) {
    speed_x = value_axis(descent_series->speed, descent.first, descent.second, "m/s", false);
    alt_y = value_axis(descent_series->altitude, descent.first, descent.second, "m", true);
    descent_room = axis_room(cr, alt_y);
  }

  const double left = 12 + room, right = 30, top = 50, bottom = 60, gap = 40;
  const double descent_gap = 20 + descent_room;
  const double column =
      layout.descent ? (kPlotWidth - left - right - descent_gap) * 0.58 : kPlotWidth - left - right;
  const std::size_t n = quantities.size();
  const double panel_h = (kPlotHeight - top - bottom - gap * double(n - 1)) / double(n);

  Axis time;
  time.lo = t0, time.hi = t1, time.p0 = left, time.p1 = left + column;
  time.unit = time_unit(t1 - t0);
  layout.t0 = t0, layout.t1 = t1, layout.x0 = time.p0, layout.x1 = time.p1;
  layout.log_altitude = false;

  set_rgb(cr, kInk);
  text(cr, left, 22, title, 16, 0);
  std::vector<Panel> panels;
  for (std::size_t k = 0; k < n; ++k) {
    const Panel p{left, top + double(k) * (panel_h + gap), column, panel_h};
    Axis &a = axes[k];
    a.p0 = p.y + p.h, a.p1 = p.y;
    a.ticks_wanted = std::max(2, static_cast<int>(p.h / 40));
    if (quantities[k].name == "altitude") layout.log_altitude = a.log;
    PlotAxis drawn;
    draw_axes(cr, p, time, a, k + 1 == n ? "simulation time (" + time.unit.name + ")" : "",
              a.title(quantities[k].name), k + 1 == n ? &layout.time : nullptr, &drawn);
    layout.panels.push_back(drawn);
    // Samples outside the time shown are drawn toward it, not past the panel's frame.
    cairo_save(cr);
    cairo_rectangle(cr, p.x, p.y, p.w, p.h);
    cairo_clip(cr);
    draw_series(cr, time, a, t, *quantities[k].values, kColours[k % std::size(kColours)]);
    cairo_restore(cr);
    panels.push_back(p);
  }

  // One marker per event across the time panels, its label beside it at the top; labels
  // that would crowd are moved apart, those at the right edge leftward.
  std::vector<std::pair<double, const PlotEvent *>> marks;
  for (const PlotEvent &e : events)
    if (e.t >= t0 && e.t <= t1) marks.push_back({time.map(e.t), &e});
  std::vector<double> at(marks.size());
  constexpr double kLabelGap = 13;
  for (std::size_t i = 0; i < marks.size(); ++i)
    at[i] = std::max(marks[i].first + 5, i ? at[i - 1] + kLabelGap : -1e9);
  for (std::size_t i = marks.size(); i-- > 0;)
    at[i] = std::min(at[i], i + 1 < marks.size() ? at[i + 1] - kLabelGap : left + column - 6);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const double x = marks[i].first;
    set_rgb(cr, kEventColour);
    cairo_set_line_width(cr, 1.2);
    const double dash[] = {4, 3};
    cairo_set_dash(cr, dash, 2, 0);
    for (const Panel &p : panels) {
      cairo_move_to(cr, x, p.y);
      cairo_line_to(cr, x, p.y + p.h);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    set_rgb(cr, kInk);
    text(cr, at[i], panels.front().y + 6, marks[i].second->label, 10.5, 1, -kHalfPi);
    layout.marks.push_back(marks[i].second->label);
  }

  if (layout.descent) {
    const PlotSeries &s = *descent_series;
    layout.descent_t0 = s.t[descent.first];
    layout.descent_t1 = s.t[descent.second - 1];
    const Panel d{left + column + descent_gap, top,
                  kPlotWidth - right - (left + column + descent_gap), kPlotHeight - top - bottom};
    speed_x.p0 = d.x, speed_x.p1 = d.x + d.w;
    speed_x.ticks_wanted = std::max(2, static_cast<int>(d.w / 70));
    alt_y.p0 = d.y + d.h, alt_y.p1 = d.y;
    draw_axes(cr, d, speed_x, alt_y, speed_x.title("speed over the ground"),
              alt_y.title("altitude"), nullptr, nullptr);
    // Joined from the highest point to the last sample in flight, never on to the ground's
    // rest after a strike; points closer than half a unit to the last drawn are left out.
    set_rgb(cr, kColours[0]);
    cairo_set_line_width(cr, 1.8);
    double lx = 0, ly = 0;
    for (std::size_t i = descent.first; i < descent.second; ++i) {
      const double px = speed_x.map(s.speed[i]), py = alt_y.map(s.altitude[i]);
      if (i == descent.first) {
        cairo_move_to(cr, px, py);
      } else if (std::hypot(px - lx, py - ly) >= 0.5 || i + 1 == descent.second) {
        cairo_line_to(cr, px, py);
      } else {
        continue;
      }
      lx = px, ly = py;
    }
    cairo_stroke(cr);
    set_rgb(cr, kInk);
    text(cr, d.x + d.w / 2, d.y - 14, "the way down: altitude against speed", kTitleSize, 0.5);
  }
}

cairo_status_t append(void *closure, const unsigned char *data, unsigned int length) {
  static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws onto an SVG or PNG surface by the file's extension and writes the file whole.
template <class Draw>
void render(const std::filesystem::path &file, Draw draw_on) {
  const std::string ext = file.extension().string();
  if (ext == ".svg") {
    std::string bytes;
    cairo_surface_t *s =
        cairo_svg_surface_create_for_stream(append, &bytes, kPlotWidth, kPlotHeight);
    cairo_t *cr = cairo_create(s);
    draw_on(cr);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok) throw std::runtime_error(file.string() + ": cannot draw the plot");
    write_whole(file, bytes);
  } else if (ext == ".png") {
    cairo_surface_t *s =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kPlotWidth), int(kPlotHeight));
    cairo_t *cr = cairo_create(s);
    draw_on(cr);
    cairo_destroy(cr);
    const Image image = image_from(s);
    cairo_surface_destroy(s);
    write_png(file, image);
  } else {
    throw std::runtime_error(file.string() + ": a plot is an .svg or a .png file");
  }
}

}  // namespace

PlotLayout write_plot(const std::filesystem::path &file, const std::string &title,
                      const PlotSeries &s, const std::vector<PlotEvent> &events) {
  const std::size_t n = s.t.size();
  if (n == 0 || s.altitude.size() != n || s.speed.size() != n ||
      (!s.landed.empty() && s.landed.size() != n) ||
      (!s.load_factor.empty() && s.load_factor.size() != n))
    throw std::runtime_error(file.string() + ": no samples to plot");
  const auto descent = descent_of(s);
  std::vector<TimePanel> panels = {{"altitude", "m", &s.altitude, true},
                                   {"speed over the ground", "m/s", &s.speed}};
  if (descent.second > descent.first && !s.load_factor.empty())
    panels.push_back({"load factor", "g", &s.load_factor});
  PlotLayout layout;
  render(file, [&](cairo_t *cr) {
    layout = {};
    draw(cr, title, s.t, moving_span(s.t, s.altitude, s.speed), panels, &s, descent, events,
         layout);
  });
  return layout;
}

PlotLayout write_columns_plot(const std::filesystem::path &file, const std::string &title,
                              const std::vector<double> &t, const std::vector<PlotColumn> &columns,
                              const std::vector<PlotEvent> &events) {
  if (t.empty() || columns.empty())
    throw std::runtime_error(file.string() + ": no samples to plot");
  std::vector<TimePanel> panels;
  for (const PlotColumn &c : columns) {
    if (c.values.size() != t.size())
      throw std::runtime_error(file.string() + ": column " + c.name + " has " +
                               std::to_string(c.values.size()) + " values for " +
                               std::to_string(t.size()) + " times");
    panels.push_back({c.name, c.unit, &c.values, c.name == "altitude" && c.unit == "m"});
  }
  PlotLayout layout;
  render(file, [&](cairo_t *cr) {
    layout = {};
    draw(cr, title, t, {t.front(), t.back()}, panels, nullptr, {0, 0}, events, layout);
  });
  return layout;
}

}  // namespace vk::host
