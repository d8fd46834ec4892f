/*
 * Turns a campaign into its full list of runs, or throws at the first input or run that does not
 * hold. make_plan() has the mission's own texts accepted, resolves the sweeps and dispersions
 * against them to fix the parameter columns, then gives each run a fresh copy of the texts, sets
 * the grid point's values and the draws in it, and has the result checked again. The order of the
 * inputs list decides the columns, which random numbers an input gets and which values a local
 * frame is computed from. plan_table() prints the outcome.
 */
#include "host/campaign/plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "host/base/files.h"
#include "host/campaign/mission_inputs.h"
#include "host/campaign/random.h"
#include "host/world/numbers.h"
#include "host/world/world.h"

namespace vk::host::campaign {

namespace {

// In the order of local_frame()'s rows, since one axis index selects both.
constexpr const char *kLocalAxes[] = {"radial", "along", "cross"};

// One component's setting: the single value for all, or its own.
double at(const std::vector<double> &v, std::size_t i, double fallback = 0) {
  // An unset mean, sigma or bound counts as 0, an unset weight as 1. A list of several numbers
  // must reach index i; make_plan() checks this for all but the weights.
  if (v.empty()) return fallback;
  return v.size() == 1 ? v[0] : v[i];
}

// What the plan keeps of one dispersion or sweep once checked against the scenario.
struct Input {
  // Points into the CampaignFile passed to make_plan(), not into the plan's copy, so an Input is
  // valid only during that call. Either dispersion or sweep is set.
  const Path *path;
  int line;          // of the campaign file
  const char *kind;  // "dispersion", "sweep"
  const Dispersion *dispersion = nullptr;
  const Sweep *sweep = nullptr;
  std::size_t count = 0;  // numbers of the path
  // The index of its first column in parameter_names and in a run's parameters; the others follow
  // it.
  std::size_t first_parameter = 0;
};

[[noreturn]] void fail(const CampaignFile &c, const Input &in, const std::string &why) {
  throw InputError(c.file.string(), in.line,
                   std::string(in.kind) + " \"" + in.path->text + "\": " + why);
}

// The offset (or value, for discrete) drawn for one component.
double draw(const CampaignFile &c, const Input &in, std::size_t i, Draws &draws) {
  const Dispersion &d = *in.dispersion;
  switch (d.distribution) {
    case Distribution::Normal:
      return at(d.mean, i) + at(d.sigma, i) * draws.normal();
    case Distribution::TruncatedNormal: {
      double low = at(d.low, i), high = at(d.high, i);
      // Draws again until the offset falls within the bounds, which limit the offset and not the
      // resulting value. The cap ends a search that may never succeed, such as sigma 0 with a mean
      // outside the bounds.
      for (int tries = 0; tries < 100000; ++tries) {
        double v = at(d.mean, i) + at(d.sigma, i) * draws.normal();
        if (v >= low && v <= high) return v;
      }
      fail(c, in, "low and high hold too small a share of the normal distribution to draw from");
    }
    case Distribution::Uniform:
      return at(d.low, i) + (at(d.high, i) - at(d.low, i)) * draws.uniform();
    case Distribution::Discrete: {
      double total = 0;
      for (std::size_t k = 0; k < d.values.size(); ++k) total += at(d.weights, k, 1);
      // With weights 1 and 3 the total is 4; a uniform draw of 0.5 gives u = 2, then 1, then -2,
      // which picks the second value.
      double u = draws.uniform() * total;
      for (std::size_t k = 0; k < d.values.size(); ++k) {
        u -= at(d.weights, k, 1);
        if (u < 0) return d.values[k];
      }
      // Rounding can leave u at zero or just above after the last weight.
      return d.values.back();
    }
  }
  return 0;
}

}  // namespace

Plan make_plan(const CampaignFile &c, const InputCheck &check) {
  Plan plan;
  plan.file = c;
  const std::string scenario = read_input_file(c.scenario, "scenario file");
  const std::string script = c.script.empty() ? "" : read_input_file(c.script, "script file");
  const MissionInputs base(scenario, script);
  // Checked before anything is changed, so that a later refusal can be put down to the inputs set
  // in that run.
  if (Refusal r = check(scenario, script); !r.message.empty())
    throw InputError(c.file.string(), 1, "the mission as it stands is refused: " + r.message);

  // Check every path against the scenario, and name the parameters.
  std::vector<Input> inputs;
  std::set<std::string> names;
  auto add = [&](Input in) {
    try {
      in.count = base.get(*in.path).size();
    } catch (const std::invalid_argument &e) {
      fail(c, in, std::string("matches nothing: ") + e.what());
    }
    in.first_parameter = plan.parameter_names.size();
    for (std::size_t i = 0; i < in.count; ++i) {
      std::string name = in.path->text;
      // A path to a whole line gets a numbered name even if it holds one number: "Capsule.KEY"
      // becomes "Capsule.KEY.1", which then collides with a path that names field 1 outright.
      if (in.dispersion && in.dispersion->local)
        name += std::string(".") + kLocalAxes[i];
      else if (in.count > 1 || (!in.path->field && !in.path->script))
        name += "." + std::to_string(in.path->key == "PRPLEVEL" ? i : i + 1);
      if (!names.insert(name).second)
        fail(c, in, "sets " + name + ", which another dispersion or sweep sets too");
      plan.parameter_names.push_back(name);
    }
    inputs.push_back(in);
  };
  // Sweeps come first so that dispersions are drawn around the swept values, and in file order so
  // that sweep_no in the run loop matches point_index.
  for (const Sweep &s : c.sweeps) add({&s.path, s.line, "sweep", nullptr, &s});
  for (const Dispersion &d : c.dispersions) {
    Input in{&d.path, d.line, "dispersion", &d};
    add(in);
    // Valid only until the next add(), which may reallocate inputs.
    const Input &added = inputs.back();
    if (d.local && added.count != 3) fail(c, added, "a local frame needs 3 numbers");
    // Called only for its exception, so that a mission without a usable frame is reported at the
    // dispersion's line.
    if (d.local) try {
        base.local_frame(d.path.vessel);
      } catch (const std::invalid_argument &e) {
        fail(c, added, e.what());
      }
    if (d.distribution == Distribution::Discrete && added.count != 1)
      fail(c, added, "a discrete dispersion sets one number: name its field");
    for (const auto *setting : {&d.mean, &d.sigma, &d.low, &d.high})
      if (setting->size() > 1 && setting->size() != added.count)
        fail(c, added,
             "gives " + std::to_string(setting->size()) + " numbers for a path of " +
                 std::to_string(added.count));
  }

  long points = 1;
  for (const Sweep &s : c.sweeps) {
    // Dividing the limit avoids overflow in the product: at 5000 points, a sweep of 3000 values is
    // refused because 10000000 / 3000 = 3333. The size is a divisor, so a sweep needs at least one
    // value.
    if (points > 10000000 / static_cast<long>(s.values.size()))
      throw InputError(c.file.string(), s.line, "the sweeps' grid holds more than 10000000 points");
    points *= static_cast<long>(s.values.size());
  }
  if (points > 10000000 / c.runs) throw InputError(c.file.string(), 1, "more than 10000000 runs");
  const long total = points * c.runs;

  for (long index = 0; index < total; ++index) {
    PlannedRun run;
    run.index = index;
    run.seed = run_seed(c.seed, static_cast<std::uint64_t>(index));
    run.parameters.resize(plan.parameter_names.size());
    MissionInputs inputs_of_run = base;
    // Which input changed which line, to name it when a reader refuses the run.
    std::map<std::pair<bool, int>, const Input *> changed;
    // Runs of one grid point are adjacent and the last sweep varies fastest. With runs = 2 and
    // sweeps of 2 and 3 values, index 9 is point 4: 4 % 3 = 1 for the last sweep, then 4 / 3 = 1
    // for the first.
    long point = index / c.runs;
    std::vector<long> point_index(c.sweeps.size());
    for (std::size_t s = c.sweeps.size(); s-- > 0;) {
      long n = static_cast<long>(c.sweeps[s].values.size());
      point_index[s] = point % n;
      point /= n;
    }
    // One generator serves the whole run in the order of inputs, so a dispersion added at the end
    // leaves the earlier ones' numbers as they were.
    Draws draws(run.seed);
    std::size_t sweep_no = 0;
    for (const Input &in : inputs) {
      // Read from the run's own texts, not from base, to include what earlier inputs have set.
      std::vector<double> values = inputs_of_run.get(*in.path);
      if (in.sweep) {
        values[0] = in.sweep->values[static_cast<std::size_t>(point_index[sweep_no++])];
        run.parameters[in.first_parameter] = values[0];
      } else if (in.dispersion->local) {
        auto frame = inputs_of_run.local_frame(in.path->vessel);
        for (std::size_t axis = 0; axis < 3; ++axis) {
          double offset = draw(c, in, axis, draws);
          // For a local frame the plan records the offsets along the axes; the other inputs record
          // the value that is set.
          run.parameters[in.first_parameter + axis] = offset;
          for (std::size_t k = 0; k < 3; ++k) values[k] += offset * frame[axis][k];
        }
      } else {
        for (std::size_t i = 0; i < values.size(); ++i) {
          double v = draw(c, in, i, draws);
          values[i] = in.dispersion->distribution == Distribution::Discrete ? v : values[i] + v;
          run.parameters[in.first_parameter + i] = values[i];
        }
      }
      for (double v : values)
        if (!std::isfinite(v))
          fail(c, in, "run " + std::to_string(index) + " draws no finite value");
      // If two inputs change the same line, the later one is kept.
      changed[{in.path->script, inputs_of_run.set(*in.path, values)}] = &in;
    }
    run.scenario = inputs_of_run.scenario();
    run.script = inputs_of_run.script();
    if (Refusal r = check(run.scenario, run.script); !r.message.empty()) {
      if (inputs.empty())  // the same texts as the mission's, which were accepted above
        throw InputError(c.file.string(), 1,
                         "run " + std::to_string(index) + " is refused: " + r.message);
      // The input that changed the refused line, else one that changed that file.
      auto by = changed.find({r.script, r.line});
      if (by == changed.end())
        by = std::find_if(changed.begin(), changed.end(),
                          [&](const auto &e) { return e.first.first == r.script; });
      // The last resort when nothing changed the refused file; inputs is not empty here, as that
      // case has already thrown.
      const Input &blamed = by != changed.end() ? *by->second : inputs.front();
      fail(c, blamed,
           "run " + std::to_string(index) + " (seed " + std::to_string(run.seed) +
               ") draws inputs the " + (r.script ? "script" : "scenario") +
               " reader refuses: " + r.message);
    }
    plan.runs.push_back(std::move(run));
  }
  return plan;
}

std::string plan_table(const Plan &plan) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header = {"index", "seed"};
  header.insert(header.end(), plan.parameter_names.begin(), plan.parameter_names.end());
  rows.push_back(header);
  for (const PlannedRun &r : plan.runs) {
    std::vector<std::string> row = {std::to_string(r.index), std::to_string(r.seed)};
    for (double v : r.parameters) row.push_back(number(v));
    rows.push_back(row);
  }
  // Each row has as many cells as the header, because parameters is sized to parameter_names.
  // Cells are padded on the left: "12" in a column of width 5 gets three blanks before it.
  std::vector<std::size_t> width(header.size());
  for (const auto &row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  std::string out;
  for (const auto &row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i)
      line += (i ? "  " : "") + std::string(width[i] - row[i].size(), ' ') + row[i];
    out += line + "\n";
  }
  return out;
}

}  // namespace vk::host::campaign
