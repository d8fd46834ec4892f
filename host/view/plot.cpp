#include "host/view/plot.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host/view/cairo_image.h"
#include "host/view/output_file.h"
#include "host/view/png.h"

namespace vk::host {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

struct Unit {
  double scale;  // values are divided by it
  const char *name;
};

// Metres or kilometres, seconds, minutes or hours, by the largest value shown.
Unit distance_unit(double max) {
  return max >= 10000 ? Unit{1000, "km"} : Unit{1, "m"};
}
Unit speed_unit(double max) {
  return max >= 10000 ? Unit{1000, "km/s"} : Unit{1, "m/s"};
}
Unit time_unit(double span) {
  if (span > 3 * 3600) return {3600, "h"};
  if (span > 20 * 60) return {60, "min"};
  return {1, "s"};
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return text;
}

// An axis: a value range mapped onto a pixel range, linear or logarithmic, with ticks.
struct Axis {
  double lo, hi;  // values
  double p0, p1;  // pixels for lo and hi
  bool log = false;
  Unit unit{1, ""};

  double map(double v) const {
    if (log) {
      v = std::max(v, lo);
      return p0 + (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) * (p1 - p0);
    }
    return p0 + (v - lo) / (hi - lo) * (p1 - p0);
  }
  // Tick values: decades on a log axis; 1, 2 or 5 times a power of ten on a linear one.
  std::vector<double> ticks() const {
    std::vector<double> out;
    if (log) {
      for (double d = std::pow(10, std::ceil(std::log10(lo) - 1e-9)); d <= hi * (1 + 1e-9); d *= 10)
        out.push_back(d);
      return out;
    }
    const double raw = (hi - lo) / unit.scale / 6;
    const double p = std::pow(10, std::floor(std::log10(raw)));
    double step = p;
    for (double k : {1.0, 2.0, 5.0, 10.0})
      if (k * p >= raw) {
        step = k * p;
        break;
      }
    step *= unit.scale;
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
      out.push_back(v);
    return out;
  }
  std::string label(double v) const {
    if (log) {
      // 1 m, 10 m, 100 m, 1 km, 10 km, ...
      if (v >= 1000) return number(v / 1000) + " km";
      if (v >= 1) return number(v) + " m";
      return number(v * 100) + " cm";
    }
    return number(v / unit.scale);
  }
};

// Lower and upper value of a range with a little room, never empty.
std::pair<double, double> padded(double lo, double hi, bool from_zero) {
  if (from_zero) lo = std::min(lo, 0.0);
  if (hi - lo < 1e-9) {
    lo -= 1;
    hi += 1;
  }
  const double pad = (hi - lo) * 0.05;
  return {from_zero && lo >= 0 ? lo : lo - pad, hi + pad};
}

struct Panel {
  double x, y, w, h;  // the plotting area
};

void set_rgb(cairo_t *cr, const double c[3]) {
  cairo_set_source_rgb(cr, c[0], c[1], c[2]);
}

constexpr double kInk[3] = {0.12, 0.12, 0.14};
constexpr double kGrid[3] = {0.86, 0.87, 0.9};
constexpr double kAltitudeColour[3] = {0.12, 0.35, 0.75};
constexpr double kSpeedColour[3] = {0.85, 0.4, 0.1};

void text(cairo_t *cr, double x, double y, const std::string &s, double size, double align_x,
          double angle = 0) {
  draw_text(cr, x, y, s, size, align_x, angle);
}

// Frame, grid, ticks and their labels of a panel with the given axes.
void draw_axes(cairo_t *cr, const Panel &p, const Axis &x, const Axis &y,
               const std::string &x_title, const std::string &y_title) {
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
  for (double v : x.ticks()) text(cr, x.map(v), p.y + p.h + 14, x.label(v), 11, 0.5);
  for (double v : y.ticks()) text(cr, p.x - 6, y.map(v), y.label(v), 11, 1);
  text(cr, p.x + p.w / 2, p.y + p.h + 32, x_title, 12, 0.5);
  text(cr, p.x - 80, p.y + p.h / 2, y_title, 12, 0.5, -kHalfPi);
}

// A line through (x[i], y[i]), reduced to the lowest and highest point of each pixel column
// so that long runs stay small files.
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

void draw(cairo_t *cr, const std::string &title, const PlotSeries &s,
          const std::vector<PlotEvent> &events, PlotLayout &layout) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  const double t0 = s.t.front(), t1 = std::max(s.t.back(), t0 + 1e-3);
  const double alt_max = *std::max_element(s.altitude.begin(), s.altitude.end());
  const double alt_min = *std::min_element(s.altitude.begin(), s.altitude.end());
  const double speed_max = *std::max_element(s.speed.begin(), s.speed.end());
  const double speed_min = *std::min_element(s.speed.begin(), s.speed.end());
  // Logarithmic altitude where the range spans two decades or more (values below 1 m shown
  // at 1 m).
  const double floor_alt = 1;
  layout.log_altitude = alt_max >= 100 * std::max(floor_alt, alt_min);
  layout.descent = alt_max > 0 && s.altitude.back() < 0.5 * alt_max &&
                   std::max_element(s.altitude.begin(), s.altitude.end()) < s.altitude.end() - 1;

  const double left = 105, right = 30, top = 50, bottom = 60, gap = 85;
  const double column =
      layout.descent ? (kPlotWidth - left - right - gap) * 0.58 : kPlotWidth - left - right;
  const double panel_h = (kPlotHeight - top - bottom - gap) / 2;
  const Panel alt_panel{left, top, column, panel_h};
  const Panel speed_panel{left, top + panel_h + gap, column, panel_h};

  Axis time{t0, t1, left, left + column};
  time.unit = time_unit(t1 - t0);
  layout.t0 = t0, layout.t1 = t1, layout.x0 = time.p0, layout.x1 = time.p1;

  Axis alt;
  if (layout.log_altitude) {
    alt = {std::pow(10, std::floor(std::log10(std::max(floor_alt, alt_min)))),
           std::pow(10, std::ceil(std::log10(alt_max))), top + panel_h, top, true};
  } else {
    const auto [lo, hi] = padded(alt_min, alt_max, true);
    alt = {lo, hi, top + panel_h, top};
  }
  alt.unit = distance_unit(alt_max);
  const auto [slo, shi] = padded(speed_min, speed_max, true);
  Axis speed{slo, shi, speed_panel.y + panel_h, speed_panel.y};
  speed.unit = speed_unit(speed_max);

  set_rgb(cr, kInk);
  text(cr, left, 22, title, 16, 0);
  const std::string time_title = std::string("simulation time (") + time.unit.name + ")";
  draw_axes(cr, alt_panel, time, alt, time_title,
            layout.log_altitude ? "altitude" : std::string("altitude (") + alt.unit.name + ")");
  draw_axes(cr, speed_panel, time, speed, time_title,
            std::string("speed over the ground (") + speed.unit.name + ")");
  draw_series(cr, time, alt, s.t, s.altitude, kAltitudeColour);
  draw_series(cr, time, speed, s.t, s.speed, kSpeedColour);

  // One marker per event across both time panels, its label beside it at the top; labels
  // that would crowd are moved apart, those at the right edge leftward.
  std::vector<std::pair<double, const PlotEvent *>> marks;
  for (const PlotEvent &e : events)
    if (e.t >= t0 && e.t <= t1) marks.push_back({time.map(e.t), &e});
  std::vector<double> at(marks.size());
  constexpr double kLabelGap = 13;
  for (std::size_t i = 0; i < marks.size(); ++i)
    at[i] = std::max(marks[i].first + 5, i ? at[i - 1] + kLabelGap : -1e9);
  for (std::size_t i = marks.size(); i-- > 0;)
    at[i] = std::min(at[i],
                     i + 1 < marks.size() ? at[i + 1] - kLabelGap : alt_panel.x + alt_panel.w - 6);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const double x = marks[i].first;
    set_rgb(cr, kEventColour);
    cairo_set_line_width(cr, 1.2);
    const double dash[] = {4, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, x, alt_panel.y);
    cairo_line_to(cr, x, alt_panel.y + panel_h);
    cairo_move_to(cr, x, speed_panel.y);
    cairo_line_to(cr, x, speed_panel.y + panel_h);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    set_rgb(cr, kInk);
    text(cr, at[i], alt_panel.y + 6, marks[i].second->label, 10.5, 1, -kHalfPi);
  }

  if (layout.descent) {
    const Panel d{left + column + gap, top, kPlotWidth - right - (left + column + gap),
                  kPlotHeight - top - bottom};
    Axis sx{slo, shi, d.x, d.x + d.w};
    sx.unit = speed.unit;
    Axis ay = alt;
    ay.p0 = d.y + d.h;
    ay.p1 = d.y;
    draw_axes(cr, d, sx, ay, std::string("speed over the ground (") + sx.unit.name + ")",
              layout.log_altitude ? "altitude" : std::string("altitude (") + ay.unit.name + ")");
    set_rgb(cr, kAltitudeColour);
    cairo_set_line_width(cr, 1.8);
    for (std::size_t i = 0; i < s.t.size(); ++i) {
      const double px = sx.map(s.speed[i]), py = ay.map(s.altitude[i]);
      if (i == 0)
        cairo_move_to(cr, px, py);
      else
        cairo_line_to(cr, px, py);
    }
    cairo_stroke(cr);
    set_rgb(cr, kInk);
    text(cr, d.x + d.w / 2, d.y - 14, "the way down: altitude against speed", 12, 0.5);
  }
}

// The part of the run in which the vessel moves (its altitude or speed changing), with a
// margin of a twentieth of it on each side: a craft that rests for hours after a short
// flight is plotted over its flight.
PlotSeries moving_part(const PlotSeries &s) {
  std::size_t first = s.t.size(), last = 0;
  for (std::size_t i = 1; i < s.t.size(); ++i)
    if (std::fabs(s.altitude[i] - s.altitude[i - 1]) > 0.01 || s.speed[i] > 0.01 ||
        s.speed[i - 1] > 0.01) {
      first = std::min(first, i - 1);
      last = i;
    }
  if (first >= last) return s;
  const double margin = (s.t[last] - s.t[first]) / 20;
  const double from = s.t[first] - margin, to = s.t[last] + margin;
  PlotSeries out;
  for (std::size_t i = 0; i < s.t.size(); ++i)
    if (s.t[i] >= from && s.t[i] <= to) {
      out.t.push_back(s.t[i]);
      out.altitude.push_back(s.altitude[i]);
      out.speed.push_back(s.speed[i]);
    }
  return out;
}

cairo_status_t append(void *closure, const unsigned char *data, unsigned int length) {
  static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PlotLayout write_plot(const std::filesystem::path &file, const std::string &title,
                      const PlotSeries &all, const std::vector<PlotEvent> &events) {
  if (all.t.empty() || all.t.size() != all.altitude.size() || all.t.size() != all.speed.size())
    throw std::runtime_error(file.string() + ": no samples to plot");
  const PlotSeries series = moving_part(all);
  PlotLayout layout;
  const std::string ext = file.extension().string();
  if (ext == ".svg") {
    std::string bytes;
    cairo_surface_t *s =
        cairo_svg_surface_create_for_stream(append, &bytes, kPlotWidth, kPlotHeight);
    cairo_t *cr = cairo_create(s);
    draw(cr, title, series, events, layout);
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
    draw(cr, title, series, events, layout);
    cairo_destroy(cr);
    const Image image = image_from(s);
    cairo_surface_destroy(s);
    write_png(file, image);
  } else {
    throw std::runtime_error(file.string() + ": a plot is an .svg or a .png file");
  }
  return layout;
}

}  // namespace vk::host
