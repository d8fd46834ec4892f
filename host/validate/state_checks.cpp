// The checks of a vessel's scenario state: saved, loaded and continued; and hostile lines.
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include "host/validate/checks.h"
#include "host/validate/random_input.h"
#include "host/world/numbers.h"

namespace vk::validate {

using host::Vessel;
using host::World;

namespace {

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The words of a line; "index:level" pairs count as two.
std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) {
    std::size_t colon;
    while ((colon = w.find(':')) != std::string::npos) {
      out.push_back(w.substr(0, colon));
      w = w.substr(colon + 1);
    }
    out.push_back(w);
  }
  return out;
}

bool parse(const std::string &s, double &x) {
  char *end = nullptr;
  x = std::strtod(s.c_str(), &end);
  return !s.empty() && *end == '\0';
}

int decimals(const std::string &s) {
  if (s.find_first_of("eE") != std::string::npos) return 17;
  std::size_t dot = s.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(s.size() - dot - 1);
}

// Two lines agree word for word, numbers to within ten units of the last digit they were
// written with or 1e-7 of the line's largest number (a vector's components). Not exactly: the
// loaded world restarts its clock from the written date, which puts the bodies' rotation some
// 1e-9 degrees off, and what flies or lands on them a little off with it.
bool agree(const std::string &a, const std::string &b) {
  if (a == b) return true;
  std::vector<std::string> wa = words(a), wb = words(b);
  if (wa.size() != wb.size()) return false;
  double scale = 0;
  for (const auto *ws : {&wa, &wb})
    for (const std::string &w : *ws) {
      double x;
      if (parse(w, x) && std::isfinite(x)) scale = std::fmax(scale, std::fabs(x));
    }
  for (std::size_t i = 0; i < wa.size(); ++i) {
    if (wa[i] == wb[i]) continue;
    double x, y;
    if (!parse(wa[i], x) || !parse(wb[i], y)) return false;
    int places = std::min(decimals(wa[i]), decimals(wb[i]));
    double unit = places > 0 ? std::pow(10.0, -places) : 0;  // integers (states) exactly
    if (!(std::fabs(x - y) <= 10.01 * unit + 1e-7 * std::fmax(scale, 1.0))) return false;
  }
  return true;
}

// The first line of two scenario texts that does not agree, with its vessel, or "".
std::string disagreement(const std::string &a, const std::string &b) {
  std::vector<std::string> la = split_lines(a), lb = split_lines(b);
  std::string vessel;
  for (std::size_t i = 0; i < la.size() || i < lb.size(); ++i) {
    std::string x = i < la.size() ? la[i] : "(end)", y = i < lb.size() ? lb[i] : "(end)";
    if (!x.empty() && x[0] != ' ' && x.find(':') != std::string::npos) vessel = x;
    if (agree(x, y)) continue;
    return (vessel.empty() ? "" : "in " + vessel + ", ") + "\"" + x + "\" against \"" + y + "\"";
  }
  return "";
}

std::string roster(const World &world) {
  std::string out;
  for (const Vessel *v : world.vessels()) out += (out.empty() ? "" : ", ") + v->name;
  return out;
}

// Where a trial puts the vessel: in a circular orbit of the Earth for even seeds, landed on a
// comet nucleus for odd ones. Not landed on the Earth: a dish pointed at the Earth's centre
// from its surface turns by rounding alone, and the runs could not be compared.
std::vector<std::string> start_lines(std::mt19937_64 &rng, std::uint64_t seed) {
  if (seed % 2 == 0) {
    const double r = 6771000, v = std::sqrt(3.986004e14 / r);
    return {"STATUS Orbiting Earth", "RPOS " + host::number(r) + " 0 0",
            "RVEL 0 0 " + host::number(v), "AROT 0 0 0", "VROT 0 0 0"};
  }
  // In thousandths of a degree, which the host writes back exactly.
  auto degrees = [&](int lo, int hi) {
    return host::number(
        (lo * 1000 + static_cast<int>(rng() % static_cast<unsigned>((hi - lo) * 1000))) / 1000.0);
  };
  return {"STATUS Landed Kerrin-A", "POS " + degrees(-180, 180) + " " + degrees(-80, 80),
          "HEADING " + degrees(0, 360)};
}

}  // namespace

static Outcome check_state_round_trip(Context &c) {
  const std::vector<DWORD> keys = consumed_keys(c);
  const int frames = 60 * c.settings.strictness;
  for (std::uint64_t seed : c.seeds()) {
    c.announce(seed);
    std::mt19937_64 rng(seed);
    std::vector<std::string> lines = start_lines(rng, seed);
    std::vector<FramePlan> plan = plan_frames(rng, frames, keys);
    const int save_at = 1 + static_cast<int>(rng() % static_cast<unsigned>(frames - 1));
    const std::string where = " (seed " + std::to_string(seed) + ", saved after frame " +
                              std::to_string(save_at) + " of " + std::to_string(frames) + ")";

    // One world exists at a time: the uninterrupted run first, then the continued one.
    std::string saved, uninterrupted_end, uninterrupted_roster;
    double warp_at_save = 1;
    {
      auto world = make_world(c);
      world->add_vessel(kSubject, c.target.class_name, lines);
      for (int f = 0; f < frames; ++f) {
        if (f == save_at) {
          saved = world->scenario_text();
          warp_at_save = world->time_acceleration();
        }
        play(*world, plan[static_cast<std::size_t>(f)]);
      }
      if (Outcome o = fail_on_diagnostics(*world, "in the run" + where); o.status != Status::Passed)
        return o;
      uninterrupted_end = world->scenario_text();
      uninterrupted_roster = roster(*world);
    }

    auto continued = make_world(c);
    continued->load_scenario_text(saved, "round-trip.scn");
    std::string again = continued->scenario_text();
    if (again != saved) {
      std::size_t i = 0;
      while (i < again.size() && i < saved.size() && again[i] == saved[i]) ++i;
      std::string diff = disagreement(saved, again);
      return Outcome::failed(
          "saving right after loading gives another scenario" + where + ": " +
              (diff.empty() ? "they differ at byte " + std::to_string(i) : diff),
          "write every key that clbkLoadStateEx reads, in the format it reads it, and read "
          "back every key clbkSaveState writes");
    }
    // The time acceleration belongs to the run, not to the scenario.
    continued->set_time_acceleration(warp_at_save);
    for (int f = save_at; f < frames; ++f) play(*continued, plan[static_cast<std::size_t>(f)]);
    if (uninterrupted_roster != roster(*continued))
      return Outcome::failed("released craft lost or duplicated" + where +
                                 ": the run without a "
                                 "save ends with " +
                                 uninterrupted_roster + "; the continued run with " +
                                 roster(*continued),
                             "save whether the craft was released, and after loading neither "
                             "release it again nor forget that it was");
    std::string diff = disagreement(uninterrupted_end, continued->scenario_text());
    if (!diff.empty())
      return Outcome::failed(
          "the continued run differs from the uninterrupted one" + where + ": " + diff,
          "save every value the vessel's behaviour depends on, and restore "
          "it whole in clbkLoadStateEx");
    if (Outcome o = fail_on_diagnostics(*continued, "in the continued run" + where);
        o.status != Status::Passed)
      return o;
  }
  Outcome o;
  o.notes.push_back(host::counted(c.seeds().size(), "run") + " of " +
                    host::counted(frames, "frame") + " saved, loaded and continued");
  return o;
}

namespace {

// The first non-finite value the vessel's host record holds, or "".
std::string non_finite_value(const Vessel &v) {
  auto bad = [](double x) { return !std::isfinite(x); };
  auto bad3 = [&](VECTOR3 x) { return bad(x.x) || bad(x.y) || bad(x.z); };
  const host::Setup &s = v.setup;
  if (bad(s.size) || bad(s.empty_mass) || bad(s.cog_elev) || bad3(s.pmi) ||
      bad3(s.cross_sections) || bad3(s.rot_drag) || bad(s.cw[0]) || bad(s.cw[1]) || bad(s.cw[2]) ||
      bad(s.cw[3]))
    return "its set-up values";
  for (std::size_t i = 0; i < v.propellants.size(); ++i)
    if (bad(v.propellants[i].mass) || bad(v.propellants[i].max_mass))
      return "propellant resource " + std::to_string(i);
  for (std::size_t i = 0; i < v.thrusters.size(); ++i)
    if (bad(v.thrusters[i].level) || bad(v.thrusters[i].spec->max_thrust))
      return "thruster " + std::to_string(i);
  for (std::size_t i = 0; i < v.animations.size(); ++i)
    if (bad(v.animations[i].state)) return "animation " + std::to_string(i);
  const host::VesselState &st = v.state();
  if (bad3(st.rpos) || bad3(st.rvel) || bad3(st.vrot) || bad(st.longitude) || bad(st.latitude) ||
      bad(st.heading))
    return "its position, velocity or rotation";
  return "";
}

bool has_non_finite(const host::Arg &a) {
  if (const double *d = std::get_if<double>(&a)) return !std::isfinite(*d);
  if (const VECTOR3 *v = std::get_if<VECTOR3>(&a))
    return !std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z);
  return false;
}

// The host's own vessel lines, which it parses itself and refuses when malformed.
bool is_host_key(const std::string &key) {
  for (const char *k : {"STATUS", "POS", "HEADING", "RPOS", "RVEL", "AROT", "VROT", "PRPLEVEL"})
    if (key == k) return true;
  return false;
}

bool reported(const World &world, const std::string &vessel, const std::string &op) {
  for (const host::Diagnostic &d : world.diagnostics())
    if (d.vessel == vessel && (op.empty() || d.op == op)) return true;
  return false;
}

}  // namespace

static Outcome check_garbage_state(Context &c) {
  const std::vector<DWORD> favoured = consumed_keys(c);
  auto world = make_world(c, true);
  // The keys the class writes, which hostile lines then carry.
  std::vector<std::string> keys;
  {
    const Vessel &probe = world->add_vessel(kSubject, c.target.class_name);
    for (const std::string &line : world->save_vessel_lines(probe)) {
      std::string key = line.substr(0, line.find(' '));
      if (!key.empty() && !is_host_key(key)) keys.push_back(key);
    }
    world->remove_vessel(probe);
  }
  int rejected = 0, trials = 0;
  std::size_t diagnosed = 0;
  for (std::uint64_t seed : c.seeds(20)) {
    c.announce(seed);
    std::mt19937_64 rng(seed);
    std::vector<std::string> lines = hostile_lines(rng, keys);
    ++trials;
    try {
      world->add_vessel(kSubject, c.target.class_name, lines);
    } catch (const host::InputError &) {
      ++rejected;  // the host refused one of its own lines: that is its answer, not a fault
      while (!world->vessels().empty()) world->remove_vessel(*world->vessels().back());
      world->clear_diagnostics();
      continue;
    }
    for (const FramePlan &p : plan_frames(rng, 20, favoured)) play(*world, p);
    for (const Vessel *v : world->vessels()) {
      world->draw_hud(*v, 1280, 1024);
      world->save_vessel_lines(*v);
    }
    for (const Vessel *v : world->vessels()) {
      std::string where = " (seed " + std::to_string(seed) + ")";
      std::string field = non_finite_value(*v);
      if (!field.empty() && !reported(*world, v->name, ""))
        return Outcome::failed(v->name + " holds a non-finite value in " + field +
                                   " that the host never reported" + where,
                               "the host must report every non-finite value a module hands "
                               "over; find the operation that took it");
      for (const host::Call &call : v->journal.all()) {
        if (call.op.rfind("clbk", 0) == 0 || call.op.rfind("ovc", 0) == 0) continue;
        for (const host::Arg &a : call.args)
          if (has_non_finite(a) && !reported(*world, v->name, call.op))
            return Outcome::failed("the module called " + call.text() +
                                       " and the host did not report the non-finite value" + where,
                                   "the host must check what it is handed; the module should "
                                   "not pass on values it read unchecked");
      }
    }
    diagnosed += world->diagnostics().size();
    world->clear_diagnostics();
    while (!world->vessels().empty()) world->remove_vessel(*world->vessels().back());
  }
  Outcome o;
  o.notes.push_back(host::counted(trials, "hostile scenario block") + ", " +
                    std::to_string(rejected) + " refused by the host's own lines, " +
                    host::counted(diagnosed, "diagnostic") + " for values passed on");
  return o;
}

const CheckRegistration kStateRoundTrip{
    60,
    {"state_round_trip",
     "random keys and frames, saved and loaded into a fresh world, continue as if never saved",
     check_state_round_trip}};
const CheckRegistration kGarbageState{
    70,
    {"garbage_state",
     "hostile scenario lines never crash or hang, and no non-finite value reaches the host "
     "unreported",
     check_garbage_state}};

}  // namespace vk::validate
