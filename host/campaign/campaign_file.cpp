/*
 * Reads a campaign's TOML text into a CampaignFile and refuses unusable settings with an
 * InputError that names the line. parse_campaign_text parses the text, reads the top-level
 * settings, then hands each dispersion, sweep, metric and slurm table to its own read function.
 * Those functions wrap their table in a Reader, which checks key names, types and ranges and words
 * the errors. Paths go through parse_path, which knows no file or line and throws
 * std::invalid_argument; read_path turns that into an InputError.
 */
#include "host/campaign/campaign_file.h"

#include <toml++/toml.h>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "host/base/files.h"
#include "host/campaign/slurm_backend.h"
#include "host/world/flight_data.h"
#include "host/world/nearest.h"
#include "host/world/world.h"

namespace vk::host::campaign {

namespace {

// Reads one table of the file, naming the file and line of what is wrong.
class Reader {
 public:
  // Keeps references to the file name and the table, so both must outlive the Reader. where is put
  // before every message, as in: sweep "A.RPOS.1": values: ...
  Reader(const std::string &file, const toml::table &table, std::string where)
      : file_(file), table_(table), where_(std::move(where)) {}

  int line() const { return static_cast<int>(table_.source().begin.line); }
  // A key that is absent has no line of its own, so the table's line is given instead.
  int line_of(const std::string &key) const {
    const toml::node *n = table_.get(key);
    return n ? static_cast<int>(n->source().begin.line) : line();
  }
  // An empty key means that the fault lies with the table as a whole, such as a missing setting:
  // the message then names no key and points to the table's line.
  [[noreturn]] void fail(const std::string &key, const std::string &why) const {
    throw InputError(file_, line_of(key), where_ + (key.empty() ? "" : key + ": ") + why);
  }

  // Refuses a key the table may not hold, so that a misspelt key is not silently ignored.
  void only(const std::set<std::string> &keys) const {
    for (const auto &[key, node] : table_)
      if (!keys.count(std::string(key.str())))
        throw InputError(file_, static_cast<int>(node.source().begin.line),
                         where_ + "unknown key \"" + std::string(key.str()) + "\"");
  }
  bool has(const std::string &key) const { return table_.contains(key); }

  // An absent optional key and one given as "" both return an empty string. required asks only
  // that the key is there, so a caller that needs some text must check for it, as read_metric does
  // for the name.
  std::string text(const std::string &key, bool required = false) const {
    const toml::node *n = table_.get(key);
    if (!n) {
      if (required) fail("", "\"" + key + "\" is required");
      return {};
    }
    if (!n->is_string()) fail(key, "must be a string");
    return n->as_string()->get();
  }
  double number(const std::string &key, double fallback) const {
    const toml::node *n = table_.get(key);
    return n ? number_of(key, *n) : fallback;
  }
  // Keeps an absent setting apart from one given as 0, which number() with a fallback cannot do.
  std::optional<double> optional_number(const std::string &key) const {
    const toml::node *n = table_.get(key);
    if (!n) return std::nullopt;
    return number_of(key, *n);
  }
  // A number, or an array of numbers.
  std::vector<double> numbers(const std::string &key) const {
    // A single number becomes a list of one. An empty array is refused, so an empty result means
    // that the key is absent; need and none in read_dispersion rely on this.
    const toml::node *n = table_.get(key);
    if (!n) return {};
    if (const toml::array *a = n->as_array()) {
      std::vector<double> out;
      for (const toml::node &e : *a) out.push_back(number_of(key, e));
      if (out.empty()) fail(key, "must not be empty");
      return out;
    }
    return {number_of(key, *n)};
  }
  // The fallback is returned without the range check, so it may lie outside low to high to mark an
  // absent key: tasks falls back to 0 although its range starts at 1. A TOML float such as 3.0 is
  // not taken as a whole number.
  long long whole(const std::string &key, long long fallback, long long low, long long high) const {
    const toml::node *n = table_.get(key);
    if (!n) return fallback;
    if (!n->is_integer()) fail(key, "must be a whole number");
    long long v = n->as_integer()->get();
    if (v < low || v > high)
      fail(key, "must be from " + std::to_string(low) + " to " + std::to_string(high) + ", got " +
                    std::to_string(v));
    return v;
  }

 private:
  double number_of(const std::string &key, const toml::node &n) const {
    // Set on both paths that go on, since fail() does not return.
    double v;
    if (n.is_integer())
      v = static_cast<double>(n.as_integer()->get());
    else if (n.is_floating_point())
      v = n.as_floating_point()->get();
    else
      fail(key, "must be a number");
    // TOML allows inf and nan as floats. Refusing them here keeps them out of the comparisons
    // further on, where nan would pass tests such as "s < 0".
    if (!std::isfinite(v)) fail(key, "must be a finite number");
    return v;
  }

  const std::string &file_;
  const toml::table &table_;
  std::string where_;
};

// The tables of an array of tables ([[dispersion]]), each with its line.
std::vector<const toml::table *> tables(const std::string &file, const toml::table &root,
                                        const std::string &key) {
  // The pointers lead into root, which must outlive them. An absent key gives an empty list, so
  // these tables are all optional.
  std::vector<const toml::table *> out;
  const toml::node *n = root.get(key);
  if (!n) return out;
  const toml::array *a = n->as_array();
  if (!a)
    throw InputError(file, static_cast<int>(n->source().begin.line),
                     key + ": must be an array of tables ([[" + key + "]])");
  // Inline tables in an ordinary array pass as well; an element of any other type is refused at
  // its own line.
  for (const toml::node &e : *a) {
    if (!e.is_table())
      throw InputError(file, static_cast<int>(e.source().begin.line),
                       key + ": must be an array of tables ([[" + key + "]])");
    out.push_back(e.as_table());
  }
  return out;
}

SlurmSettings read_slurm(const std::string &file, const toml::table &t) {
  Reader r(file, t, "slurm: ");
  r.only({"partition", "time", "account", "qos", "tasks", "cpus_per_task", "sbatch"});
  SlurmSettings s;
  s.partition = r.text("partition");
  s.time = r.text("time");
  s.account = r.text("account");
  s.qos = r.text("qos");
  // 0 marks a setting that was not given, as the file itself can give only 1 or more; the same
  // holds for cpus_per_task.
  s.tasks = static_cast<long>(r.whole("tasks", 0, 1, 1000000));
  s.cpus_per_task = static_cast<long>(r.whole("cpus_per_task", 0, 1, 4096));
  if (const toml::node *n = t.get("sbatch")) {
    const toml::array *a = n->as_array();
    if (!a) r.fail("sbatch", "must be an array of strings, one sbatch option each");
    for (const toml::node &e : *a) {
      if (!e.is_string()) r.fail("sbatch", "must be an array of strings, one sbatch option each");
      s.sbatch.push_back(e.as_string()->get());
      if (reserved_sbatch_option(s.sbatch.back()))
        r.fail("sbatch",
               s.sbatch.back() + ": the Slurm backend sets this option itself; leave it out");
    }
  }
  return s;
}

// Builds the start of a table's messages, such as: metric "apex": . Without a name, only the kind
// is given.
std::string where(const std::string &kind, const std::string &path) {
  return kind + (path.empty() ? "" : " \"" + path + "\"") + ": ";
}

// The text is read outside the try, so a missing or mistyped path is reported by the Reader
// itself, and only the complaints of parse_path are translated.
Path read_path(const Reader &r) {
  std::string text = r.text("path", true);
  try {
    return parse_path(text);
  } catch (const std::invalid_argument &e) {
    r.fail("path", e.what());
  }
}

Dispersion read_dispersion(const std::string &file, const toml::table &t) {
  // The label is taken before anything is checked, so a missing or non-string path gives an empty
  // one here and is refused in read_path below.
  Reader r(file, t, where("dispersion", t["path"].value_or(std::string())));
  r.only({"path", "distribution", "mean", "sigma", "low", "high", "values", "weights", "frame"});
  Dispersion d;
  d.path = read_path(r);
  d.line = r.line_of("path");
  static const std::map<std::string, Distribution> kinds = {
      {"normal", Distribution::Normal},
      {"truncated_normal", Distribution::TruncatedNormal},
      {"uniform", Distribution::Uniform},
      {"discrete", Distribution::Discrete}};
  std::string kind = r.text("distribution", true);
  auto k = kinds.find(kind);
  if (k == kinds.end())
    r.fail("distribution",
           "must be normal, truncated_normal, uniform or discrete, got \"" + kind + "\"");
  d.distribution = k->second;
  d.mean = r.numbers("mean");
  d.sigma = r.numbers("sigma");
  d.low = r.numbers("low");
  d.high = r.numbers("high");
  d.values = r.numbers("values");
  d.weights = r.numbers("weights");
  // An omitted frame and "global" both leave local false.
  std::string frame = r.text("frame");
  if (!frame.empty() && frame != "local" && frame != "global")
    r.fail("frame", "must be \"local\" (radial, along-track, cross-track) or \"global\", got \"" +
                        frame + "\"");
  d.local = frame == "local";
  // A local frame turns a whole vector, so it makes no sense for one field of it or for a script
  // line.
  if (d.local && (d.path.script || d.path.field || (d.path.key != "RPOS" && d.path.key != "RVEL")))
    r.fail("frame", "a local frame is for a whole RPOS or RVEL line");

  // need and none hold each distribution to its own settings, so that one it would not use is
  // refused instead of ignored. Both take an empty list as a key that was not given.
  auto need = [&](const char *key, const std::vector<double> &v) {
    if (v.empty()) r.fail("", std::string("a ") + kind + " dispersion needs \"" + key + "\"");
  };
  auto none = [&](const char *key, const std::vector<double> &v) {
    if (!v.empty()) r.fail(key, "is not a setting of a " + kind + " dispersion");
  };
  switch (d.distribution) {
    // mean is neither needed nor refused here or for truncated_normal, so it may be left out.
    case Distribution::Normal:
      need("sigma", d.sigma);
      none("low", d.low), none("high", d.high), none("values", d.values),
          none("weights", d.weights);
      break;
    case Distribution::TruncatedNormal:
      need("sigma", d.sigma), need("low", d.low), need("high", d.high);
      none("values", d.values), none("weights", d.weights);
      break;
    case Distribution::Uniform:
      need("low", d.low), need("high", d.high);
      none("mean", d.mean), none("sigma", d.sigma), none("values", d.values),
          none("weights", d.weights);
      break;
    case Distribution::Discrete:
      need("values", d.values);
      none("mean", d.mean), none("sigma", d.sigma), none("low", d.low), none("high", d.high);
      if (d.local) r.fail("frame", "a discrete dispersion sets values, not offsets in a frame");
      // Weights may be left out altogether; if given, they pair with the values by index.
      if (!d.weights.empty() && d.weights.size() != d.values.size())
        r.fail("weights", "must give one weight per value (" + std::to_string(d.values.size()) +
                              "), got " + std::to_string(d.weights.size()));
      // Declared in the last case of the switch: a case label added after it could not jump past
      // this initialisation, so this case would then need braces.
      double sum = 0;
      for (double w : d.weights) {
        if (w < 0) r.fail("weights", "must not be negative");
        sum += w;
      }
      // Single weights of 0 are allowed, but at least one must be above 0 for any value to be
      // drawn.
      if (!d.weights.empty() && sum <= 0) r.fail("weights", "must not all be 0");
      break;
  }
  for (double s : d.sigma)
    if (s < 0) r.fail("sigma", "must not be negative");
  // Bounds are compared pair by pair as far as both lists reach, and equal bounds are refused too.
  // For normal and discrete dispersions both lists are empty and the loop does nothing.
  for (std::size_t i = 0; i < std::min(d.low.size(), d.high.size()); ++i)
    if (d.low[i] >= d.high[i]) r.fail("low", "must be below high");
  return d;
}

Sweep read_sweep(const std::string &file, const toml::table &t) {
  Reader r(file, t, where("sweep", t["path"].value_or(std::string())));
  r.only({"path", "values", "from", "to", "count"});
  Sweep s;
  s.path = read_path(r);
  s.line = r.line_of("path");
  // A path without a field stands for a whole line of several numbers, which one swept number
  // cannot set. A script path already names a single time or value.
  if (!s.path.field && !s.path.script)
    r.fail("path", "a sweep sets one number: name its field (" + s.path.text + ".1)");
  // Tests for the keys and not their values, so that mixing the two forms is refused whatever they
  // hold.
  if (r.has("values")) {
    if (r.has("from") || r.has("to") || r.has("count"))
      r.fail("values", "give either values or from, to and count");
    s.values = r.numbers("values");
  } else {
    if (!r.has("from") || !r.has("to") || !r.has("count"))
      r.fail("", "a sweep needs values, or from, to and count");
    // The fallbacks here and for count are never used, as all three keys were found above.
    double from = r.number("from", 0), to = r.number("to", 0);
    long long count = r.whole("count", 0, 1, 1000000);
    // Evenly spaced with both ends included: from 0 to 10 with count 5 gives 0, 2.5, 5, 7.5, 10. A
    // from above to runs downwards. A count of 1 gives from alone, which avoids dividing by count
    // - 1 = 0.
    for (long long i = 0; i < count; ++i)
      s.values.push_back(count == 1 ? from
                                    : from + (to - from) * static_cast<double>(i) /
                                                 static_cast<double>(count - 1));
  }
  return s;
}

Metric read_metric(const std::string &file, const toml::table &t) {
  Reader r(file, t, where("metric", t["name"].value_or(std::string())));
  r.only({"name", "event", "quantity", "condition", "vessel", "field", "take"});
  Metric m;
  m.name = r.text("name", true);
  m.line = r.line_of("name");
  // Names a metric may not take. The comparison is exact, so "Seed" is allowed.
  static const std::set<std::string> taken = {"index",       "seed",   "status",
                                              "exit_status", "signal", "attempts"};
  if (m.name.empty() ||
      m.name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
          std::string::npos ||
      taken.count(m.name))
    r.fail("name",
           "must be a word of letters, digits and _, and not index, seed, status, "
           "exit_status, signal or attempts");
  m.event = r.text("event");
  m.quantity = r.text("quantity");
  m.condition = r.text("condition");
  m.vessel = r.text("vessel");
  // Adds up how many of the three are empty; 2 means that exactly one was given. None given makes
  // 3, two given make 1. One set to "" counts as not given.
  if (m.event.empty() + m.quantity.empty() + m.condition.empty() != 2)
    r.fail("",
           "a metric reads one of an event's field (event = TYPE, field = NAME), a flight-data "
           "quantity (quantity = NAME) or whether a condition ever held (condition = TEXT)");
  if (m.event.empty() && r.has("field")) r.fail("field", "is for an event's metric");
  // By now a non-empty condition is the sole source, and keys that it would not use are refused.
  if (!m.condition.empty())
    for (const char *key : {"vessel", "take"})
      if (r.has(key))
        r.fail(key, "is not for a condition's metric: the condition names its vessels");
  if (!m.quantity.empty()) {
    std::optional<Quantity> q = quantity_named(m.quantity);
    // A name that is known is still refused if it is a fixed quantity marked as text, since a
    // metric must be a number.
    if (!q || (q->kind == Quantity::Kind::Fixed && info(q->fixed).text))
      r.fail("quantity", "\"" + m.quantity + "\" is no numeric flight-data quantity" +
                             valid_names(m.quantity, quantity_names()));
  }
  if (r.has("field")) m.field = r.text("field");
  static const std::map<std::string, Take> takes = {{"first", Take::First},
                                                    {"last", Take::Last},
                                                    {"min", Take::Min},
                                                    {"max", Take::Max},
                                                    {"count", Take::Count}};
  // Without take, the Metric keeps the value it was created with.
  if (r.has("take")) {
    std::string take = r.text("take");
    auto k = takes.find(take);
    if (k == takes.end())
      r.fail("take", "must be first, last, min, max or count, got \"" + take + "\"");
    m.take = k->second;
  }
  return m;
}

}  // namespace

// These words must stay in step with the takes map in read_metric, which reads them back.
const char *take_name(Take take) {
  switch (take) {
    case Take::First:
      return "first";
    case Take::Last:
      return "last";
    case Take::Min:
      return "min";
    case Take::Max:
      return "max";
    case Take::Count:
      return "count";
  }
  // Reached only for a value that is none of the enumerators. Having no default above lets
  // compilers warn when a new Take is not handled.
  return "";
}

Path parse_path(const std::string &text) {
  Path p;
  p.text = text;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t dot; (dot = text.find('.', start)) != std::string::npos; start = dot + 1)
    parts.push_back(text.substr(start, dot - start));
  // The piece after the last dot, or the whole text if it has none. Text that is empty or ends in
  // a dot leaves an empty part, which the next check refuses.
  parts.push_back(text.substr(start));
  for (const std::string &part : parts)
    if (part.empty())
      throw std::invalid_argument("\"" + text +
                                  "\" is not a path (VESSEL.KEY, VESSEL.KEY.N, "
                                  "script.LINE.time or script.LINE.value)");
  auto whole = [&](const std::string &s, const char *what) {
    // The order matters: digits only, then at most 7 of them, so that std::stoi can neither throw
    // nor overflow. An empty part was refused above.
    if (s.find_first_not_of("0123456789") != std::string::npos || s.size() > 7 || std::stoi(s) < 1)
      throw std::invalid_argument("\"" + text + "\": " + what + " must be a number from 1, got \"" +
                                  s + "\"");
    return std::stoi(s);
  };
  // A first part "script" is always taken as the script, so a vessel of that name cannot be
  // reached by a path.
  if (parts[0] == "script") {
    if (parts.size() != 3 || (parts[2] != "time" && parts[2] != "value"))
      throw std::invalid_argument("\"" + text +
                                  "\": a script path is script.LINE.time or script.LINE.value");
    p.script = true;
    p.script_line = whole(parts[1], "the script's line");
    p.time = parts[2] == "time";
    return p;
  }
  if (parts.size() < 2 || parts.size() > 3)
    throw std::invalid_argument("\"" + text + "\" is not a path (VESSEL.KEY or VESSEL.KEY.N)");
  p.vessel = parts[0];
  p.key = parts[1];
  if (parts.size() == 3) {
    // PRPLEVEL names its resources from 0, as its own fields do.
    if (p.key == "PRPLEVEL" && parts[2] == "0")
      p.field = 0;
    else
      p.field = whole(parts[2], "the field");
  }
  return p;
}

// An empty locate leaves the scenario and script as written, without looking for the files.
CampaignFile parse_campaign_text(
    const std::string &text, const std::filesystem::path &file,
    const std::function<std::filesystem::path(const std::string &)> &locate) {
  const std::string name = file.string();
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error &e) {
    // Passes a syntax error on as an InputError, so callers get the same type for bad TOML and for
    // bad settings.
    throw InputError(name, static_cast<int>(e.source().begin.line), std::string(e.description()));
  }
  Reader r(name, root, "");
  // Comes before any setting is read, so a misspelt "runs" is reported and does not quietly become
  // the default.
  r.only({"scenario", "script", "runs", "seed", "time_limit", "grace_time", "until", "dt",
          "max_frames", "telemetry", "dispersion", "sweep", "metric", "slurm"});
  CampaignFile c;
  c.file = file;
  c.text = text;
  // Only the scenario is required; an omitted script stays an empty path. A file beside the
  // campaign file wins over one that locate finds.
  auto find = [&](const std::string &key) -> std::filesystem::path {
    std::string given = r.text(key, key == "scenario");
    if (given.empty() || !locate) return given;
    // If given is absolute, the join yields it unchanged, so it is looked up exactly as written.
    std::filesystem::path beside = file.parent_path() / given;
    if (std::filesystem::is_regular_file(beside)) return beside;
    std::filesystem::path found = locate(given);
    if (!std::filesystem::is_regular_file(found))
      r.fail(key, "no file \"" + given + "\" beside the campaign file nor under Scenarios/");
    return found;
  };
  c.scenario = find("scenario");
  c.script = find("script");
  c.runs = static_cast<long>(r.whole("runs", 1, 1, 10000000));
  // TOML integers are signed 64-bit, so INT64_MAX is the largest seed a file can hold although the
  // field is unsigned.
  c.seed = static_cast<std::uint64_t>(r.whole("seed", 1, 0, INT64_MAX));
  // The fallbacks are the values the CampaignFile was created with, so the defaults are kept in
  // one place, its definition.
  c.time_limit = r.number("time_limit", c.time_limit);
  c.grace_time = r.number("grace_time", c.grace_time);
  if (c.time_limit <= 0) r.fail("time_limit", "must be a positive number of seconds");
  if (c.grace_time < 0) r.fail("grace_time", "must not be negative");
  c.until = r.optional_number("until");
  c.dt = r.optional_number("dt");
  // Assigned only when given, so that an absent key leaves the member as it was created.
  if (r.has("max_frames")) c.max_frames = r.whole("max_frames", 0, 1, 1000000000000LL);
  c.telemetry = r.optional_number("telemetry");
  if (c.telemetry && *c.telemetry < 0)
    r.fail("telemetry", "must be an interval in seconds, 0 for every frame");
  // Dispersions, sweeps and metrics keep the order they have in the file.
  for (const toml::table *t : tables(name, root, "dispersion"))
    c.dispersions.push_back(read_dispersion(name, *t));
  for (const toml::table *t : tables(name, root, "sweep")) c.sweeps.push_back(read_sweep(name, *t));
  std::set<std::string> metric_names;
  for (const toml::table *t : tables(name, root, "metric")) {
    c.metrics.push_back(read_metric(name, *t));
    // insert() reports false for a name already seen; the error points to the second metric, not
    // the first.
    if (!metric_names.insert(c.metrics.back().name).second)
      throw InputError(name, c.metrics.back().line,
                       "metric \"" + c.metrics.back().name + "\": a second metric of this name");
  }
  if (const toml::node *n = root.get("slurm")) {
    if (!n->is_table())
      throw InputError(name, static_cast<int>(n->source().begin.line),
                       "slurm: must be a table ([slurm])");
    // A [slurm] table sets this even when it is empty; without the table the member stays as
    // created.
    c.slurm = read_slurm(name, *n->as_table());
  }
  return c;
}

// The file's path serves twice: to name it in errors, and as the place where relative scenario and
// script names are looked up first.
CampaignFile read_campaign_file(
    const std::filesystem::path &file,
    const std::function<std::filesystem::path(const std::string &)> &locate) {
  return parse_campaign_text(read_input_file(file, "campaign file"), file, locate);
}

}  // namespace vk::host::campaign
