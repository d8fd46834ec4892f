// Sampling vessel states and writing them as CSV.
#include "host/run/telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host/world/nearest.h"
#include "host/world/numbers.h"

namespace vk::host {

std::string short_number(double v) {
  return significant(v, 10);
}

namespace {

// A text field of CSV: quoted when it holds a comma, a quote or a line break; formula_safe,
// text that begins as a formula does is written after a ', as spreadsheets take it.
std::string csv_field(std::string_view s, bool formula_safe) {
  // The ' goes in before the test for quoting, so with formula_safe the name =A,B becomes '=A,B
  // and is then quoted for its comma.
  std::string text(s);
  if (formula_safe && !text.empty() &&
      std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
    text.insert(0, 1, '\'');
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  // CSV writes a quote inside a quoted field twice: a"b becomes "a""b".
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

Sample sample(const World &world, const Vessel &v) {
  const FlightData d = flight_data(world, v, kStateGroup);
  Sample s;
  s.t = d[Q::t];
  s.body = d.body;
  s.landed = v.state().landed;
  s.propellant = d[Q::propellant];
  s.inertial_speed = d[Q::inertial_speed];
  // With no ref there is no body to measure from: altitude, longitude, latitude and ground speed
  // keep the 0 of their defaults, while time, propellant and inertial speed are already set.
  if (!v.state().ref) return s;
  s.altitude = d[Q::altitude];
  s.longitude = d[Q::longitude];
  s.latitude = d[Q::latitude];
  s.ground_speed = d[Q::ground_speed];
  return s;
}

std::string readable_distance(double m) {
  if (std::fabs(m) < 0.05) m = 0;  // no "-0.0 m"
  char buf[48];
  // The unit is chosen before rounding, so 9999.96 still prints as "10000.0 m" and 10000 as "10.0
  // km".
  if (std::fabs(m) < 10000)
    std::snprintf(buf, sizeof buf, "%.1f m", m);
  else
    std::snprintf(buf, sizeof buf, "%.1f km", m / 1000);
  return buf;
}

std::string readable_speed(double ms) {
  char buf[48];
  if (std::fabs(ms) < 10000)
    std::snprintf(buf, sizeof buf, "%.2f m/s", ms);
  else
    std::snprintf(buf, sizeof buf, "%.3f km/s", ms / 1000);
  return buf;
}

std::string readable_place(double lon, double lat) {
  char buf[96];
  // The signs move into the letters, so -5.678 in lon reads "5.678 deg W"; 0 counts as N and E.
  std::snprintf(buf, sizeof buf, "%.3f deg %s %.3f deg %s", std::fabs(lat), lat < 0 ? "S" : "N",
                std::fabs(lon), lon < 0 ? "W" : "E");
  return buf;
}

std::string unknown_column(const std::string &name) {
  if (name == "default" || group_named(name) || quantity_named(name)) return "";
  std::vector<std::string> valid{"default"};
  for (std::string_view g : {"state", "attitude", "orbit", "aero", "mechanisms", "all"})
    valid.emplace_back(g);
  for (const std::string &q : quantity_names()) valid.push_back(q);
  return "unknown column \"" + name + "\"" + valid_names(name, valid, 16) +
         "; the columns are listed in docs/telemetry.md";
}

std::vector<std::string> default_column_names() {
  std::vector<std::string> out;
  for (const QuantityInfo &q : quantities())
    if (q.default_column) out.emplace_back(q.name);
  return out;
}

std::vector<TelemetryColumn> telemetry_columns(const std::vector<std::string> &asked) {
  std::vector<TelemetryColumn> listed;
  // The column of all animations carries no quantity of its own, so two of them are alike by the
  // flag alone; others are compared by column name.
  auto has = [&](const TelemetryColumn &c) {
    for (const TelemetryColumn &o : listed)
      if (o.animations == c.animations &&
          (c.animations || o.quantity.column() == c.quantity.column()))
        return true;
    return false;
  };
  auto add = [&](const TelemetryColumn &c) {
    if (!has(c)) listed.push_back(c);
  };
  auto fixed = [](Q q) { return TelemetryColumn{false, Quantity::of(q)}; };
  for (const std::string &name : asked.empty() ? default_column_names() : asked) {
    // This check comes first because the last branch dereferences quantity_named(name): a name
    // that passes and is neither "default" nor a group has to be a quantity.
    if (std::string why = unknown_column(name); !why.empty()) throw std::invalid_argument(why);
    if (name == "default") {
      for (const std::string &d : default_column_names()) add({false, *quantity_named(d)});
    } else if (std::optional<FlightGroups> g = group_named(name)) {
      for (const QuantityInfo &q : quantities())
        if (q.group & *g) add(fixed(q.id));
      if (*g & kMechanismsGroup) add({true, {}});
    } else {
      add({false, *quantity_named(name)});
    }
  }
  // Each row says when and whom: "t" and "vessel" lead unless the list places them.
  std::vector<TelemetryColumn> out;
  // Only the missing ones are put in front: "altitude,t" gives vessel, altitude, t.
  for (Q q : {Q::t, Q::vessel})
    if (!has(fixed(q))) out.push_back(fixed(q));
  out.insert(out.end(), listed.begin(), listed.end());
  return out;
}

Telemetry::Telemetry(double every, std::vector<std::string> vessels,
                     std::vector<TelemetryColumn> columns)
    : every_(every), vessels_(std::move(vessels)), columns_(std::move(columns)) {
  // The union of the groups the columns need, so that take() reads one FlightData per vessel
  // holding all of them.
  for (const TelemetryColumn &c : columns_)
    groups_ |= c.animations ? kMechanismsGroup : c.quantity.group();
  matched_.assign(columns_.size(), false);
}

void Telemetry::observe(const World &world) {
  // The same tolerance as the script's actions: ten frames of 0.1 s reach 1 s.
  if (world.sim_time() < next_ - 1e-9) return;
  take(world);
  // The next multiple after the present time, not next_ + every_: with every_ 1 and a frame
  // landing at 2.3 it is 3. The 1e-9 makes 0.9999999999 count as 1 and go on to 2; without it the
  // same multiple would be sampled twice. For 0 it stays 0, which later boundaries have always
  // reached.
  next_ = every_ > 0 ? (std::floor(world.sim_time() / every_ + 1e-9) + 1) * every_ : 0;
}

void Telemetry::finish(const World &world) {
  // The frame number tells whether observe() already sampled this boundary, which keeps the last
  // rows from appearing twice.
  if (last_frame_ != world.frame()) take(world);
}

// Adds one row per chosen vessel present now. Other cells are turned to text at once, but the
// animations stay numbers, because how many columns they need is known only in csv(), when all
// rows are in.
void Telemetry::take(const World &world) {
  last_frame_ = world.frame();
  for (const Vessel *v : world.vessels()) {
    bool chosen =
        vessels_.empty() || std::find(vessels_.begin(), vessels_.end(), v->name) != vessels_.end();
    if (!chosen) continue;
    if (std::find(seen_.begin(), seen_.end(), v->name) == seen_.end()) seen_.push_back(v->name);
    const FlightData d = flight_data(world, *v, groups_);
    Row row;
    bool after = false;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const TelemetryColumn &c = columns_[i];
      if (c.animations) {
        row.animations = d.animations;
        after = true;
        continue;
      }
      // Cells behind the animation columns are kept apart, so csv() can pad the gap between.
      std::string &out = after ? row.after : row.before;
      out += ',';
      const Quantity &q = c.quantity;
      // An mjd near 60000 has five digits before the point, so the ten digits of short_number
      // would leave steps of 0.00001 day, 0.864 s.
      if (q.kind == Quantity::Kind::Fixed && q.fixed == Q::mjd) {
        char mjd[32];
        std::snprintf(mjd, sizeof mjd, "%.8f", d[Q::mjd]);  // 1 ms resolution
        out += mjd;
      } else if (q.kind == Quantity::Kind::Fixed && q.fixed == Q::vessel) {
        out += csv_field(d.vessel, formula_safe_);
      } else if (q.kind == Quantity::Kind::Fixed && q.fixed == Q::body) {
        out += csv_field(d.body, formula_safe_);
      } else if (q.kind == Quantity::Kind::Fixed && q.fixed == Q::status) {
        out += d.status;
      } else {
        const double x = value(d, *v, q);
        // nan means this vessel has no value under that name; one sampled vessel with a value is
        // enough to keep the column out of unmatched().
        if (q.kind == Quantity::Kind::AnimationName && !std::isnan(x)) matched_[i] = true;
        out += short_number(x);
      }
    }
    rows_.push_back(std::move(row));
  }
}

std::string Telemetry::csv() const {
  std::size_t animations = 0;
  for (const Row &r : rows_) animations = std::max(animations, r.animations.size());
  // Every field is written after a comma, and every line has one ("t" and "vessel" at least):
  // each line drops its first.
  std::string header;
  for (const TelemetryColumn &c : columns_) {
    if (!c.animations) {
      header += "," + c.quantity.column();
      continue;
    }
    for (std::size_t a = 0; a < animations; ++a) header += "," + Quantity::animation(a).column();
  }
  std::string out = header.substr(1) + "\n";
  for (const Row &r : rows_) {
    std::string line = r.before;
    // A row with 2 animations in a file with 4 gets two "nan" cells, so the cells after them stay
    // under their headings.
    for (std::size_t a = 0; a < animations; ++a)
      line += "," + short_number(a < r.animations.size() ? r.animations[a] : std::nan(""));
    line += r.after;
    out += line.substr(1) + "\n";
  }
  return out;
}

std::vector<std::string> Telemetry::unseen() const {
  std::vector<std::string> out;
  for (const std::string &name : vessels_)
    if (std::find(seen_.begin(), seen_.end(), name) == seen_.end()) out.push_back(name);
  return out;
}

std::vector<std::string> Telemetry::unmatched() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].quantity.kind == Quantity::Kind::AnimationName && !matched_[i])
      out.push_back(columns_[i].quantity.column());
  return out;
}

}  // namespace vk::host
