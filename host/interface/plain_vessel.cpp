// A vessel class without a module: its class file gives its mass, size, propellant and one
// main engine, so that a plain rocket can stand at a pad and fire; a pitch programme steers
// it downrange once it has lifted off, while its engine burns.
//   ClassName = Rocket
//   Mass = 20000            empty mass, kg
//   Size = 15               m
//   MaxFuel = 80000         kg
//   MaxMainThrust = 1.5e6   N
//   Isp = 3000              m/s
//   COG_elev = 12           m
//   MeshName = Rocket/rocket
//   PitchProgram = 0 90, 10 90, 60 60, 150 25
// The rocket stands on its y axis, which its engine pushes along. The pitch programme is a
// table of seconds after liftoff and pitch above the horizon in degrees, times rising: the
// rocket tips its y axis from the vertical toward the heading it stood at (its z axis on the
// pad), in the plane through the body's centre that it lifted off in; linear between rows,
// the last row's pitch holds after it, the first row's before it. It steers only while the
// engine burns; before and after, and without a programme, the attitude is free. A save in flight
// writes the seconds flown since liftoff,
//   FLIGHT_TIME 42.5
// so that the programme goes on where it was when the scenario is loaded again.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/world/world_impl.h"

namespace vk::host {

namespace {

struct PitchRow {
  double t;      // s after liftoff
  double pitch;  // rad above the horizon
};

std::vector<PitchRow> pitch_programme(const ClassFile &cls) {
  std::vector<PitchRow> rows;
  const ClassFile::Entry *e = cls.find("PitchProgram");
  if (!e) return rows;
  auto fail = [&](const std::string &why) {
    throw InputError(cls.path.string(), e->line,
                     "PitchProgram: " + why +
                         " (expected \"seconds degrees, seconds degrees, ...\" with times rising "
                         "and pitches from -90 to 90)");
  };
  std::istringstream rows_text(e->value);
  std::string row;
  while (std::getline(rows_text, row, ',')) {
    row.erase(0, row.find_first_not_of(" \t"));
    row.erase(row.find_last_not_of(" \t") + 1);
    std::istringstream words(row);
    PitchRow r;
    std::string extra;
    if (!(words >> r.t >> r.pitch) || (words >> extra)) fail("\"" + row + "\" is not a row");
    if (!std::isfinite(r.t) || !std::isfinite(r.pitch) || std::fabs(r.pitch) > 90)
      fail("\"" + row + "\" is out of range");
    if (!rows.empty() && !(r.t > rows.back().t)) fail("times do not rise at \"" + row + "\"");
    r.pitch *= kRadPerDeg;
    rows.push_back(r);
  }
  if (rows.empty()) fail("no rows");
  return rows;
}

double pitch_at(const std::vector<PitchRow> &rows, double t) {
  if (t <= rows.front().t) return rows.front().pitch;
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (t < rows[i].t) {
      const PitchRow &a = rows[i - 1], &b = rows[i];
      return a.pitch + (b.pitch - a.pitch) * (t - a.t) / (b.t - a.t);
    }
  return rows.back().pitch;
}

class PlainVessel : public VESSEL2 {
 public:
  PlainVessel(Vessel &v, int fmodel, const ClassFile &cls)
      : VESSEL2(v.handle(), fmodel), record_(v) {
    empty_mass_ = cls.number("Mass", 1000);
    size_ = cls.number("Size", 10);
    max_fuel_ = cls.number("MaxFuel", 0);
    thrust_ = cls.number("MaxMainThrust", 0);
    isp_ = cls.number("Isp", 3000);
    cog_ = cls.number("COG_elev", 0);
    mesh_ = cls.value("MeshName");
    programme_ = pitch_programme(cls);
  }

  void clbkClassSetup(FILEHANDLE) override {
    SetEmptyMass(empty_mass_);
    SetSize(size_);
    SetCOG_elev(cog_);
    SetPMI({size_ * size_ / 12, 1, size_ * size_ / 12});
    // Slender along its y axis, which it flies along.
    SetCrossSections({size_ * 2, size_ / 2, size_ * 2});
    SetCW(1, 1, 1, 0.3);
    // Free, it turns broadside to the airflow, as a slender body with its mass in the middle
    // does, the air damping its swing.
    SetPitchMomentScale(kMomentScale);
    SetBankMomentScale(kMomentScale);
    SetRotDrag({kRotDrag, kRotDrag, kRotDrag});
    if (!mesh_.empty()) AddMesh(mesh_.c_str());
    tank_ = max_fuel_ > 0 ? CreatePropellantResource(max_fuel_) : nullptr;
    if (thrust_ > 0) {
      main_ = CreateThruster({0, 0, 0}, {0, 1, 0}, thrust_, tank_, isp_);
      CreateThrusterGroup(&main_, 1, THGROUP_MAIN);
    }
  }

  void clbkSaveState(FILEHANDLE scn) override {
    VESSEL2::clbkSaveState(scn);
    if (!std::isnan(liftoff_))
      oapiWriteScenario_string(scn, kFlightTime, number(oapiGetSimTime() - liftoff_).c_str());
  }

  void clbkLoadStateEx(FILEHANDLE scn, void *status) override {
    char *line;
    const std::size_t key = std::strlen(kFlightTime);
    while (oapiReadScenario_nextline(scn, line)) {
      if (std::strncmp(line, kFlightTime, key) != 0 || (line[key] != ' ' && line[key] != '\t')) {
        ParseScenarioLineEx(line, status);
        continue;
      }
      char *end = nullptr;
      const double flown = std::strtod(line + key, &end);
      while (*end == ' ' || *end == '\t') ++end;
      if (end == line + key || *end || !std::isfinite(flown) || flown < 0) {
        refuse_line(std::string(kFlightTime) +
                    " expects the seconds flown since liftoff, a number of at least 0");
        continue;
      }
      liftoff_ = oapiGetSimTime() - flown;
      plane_known_ = false;
    }
  }

  // While the engine burns in flight its control holds the attitude: it declares the rate at
  // which the step turns it, whatever the torques. With a programme it steers, at a steady
  // rate about its x axis, from the attitude it has to the one the programme asks for at the
  // step's end; without, it holds still. Once the engine stops the attitude is free and the
  // air's moments turn it.
  void clbkBeforeStep(double simt, double simdt, double) override {
    VesselState &s = record_.state();
    s.turn_held = false;
    if (s.landed || !s.ref) {
      liftoff_ = NAN;
      return;
    }
    if (!burning()) return;
    s.turn_held = true;
    s.held_rate = {0, 0, 0};
    if (programme_.empty()) return;
    if (std::isnan(liftoff_)) {
      liftoff_ = simt;
      plane_known_ = false;
    }
    if (!plane_known_) {
      plane_ = s.orientation.column(0);  // the normal of the plane it flies in
      plane_known_ = true;
    }
    if (!(simdt > 0)) return;
    // Where the step ends: its velocity and the thrust along its axis carry it (gravity,
    // along the vertical, does not turn the horizon).
    const VECTOR3 y0 = s.orientation.column(1);
    const VECTOR3 push = y0 * (thrust_ * main_level() / record_.mass());
    const VECTOR3 end = s.rpos + s.rvel * simdt + push * (0.5 * simdt * simdt);
    const VECTOR3 y1 = axis_at(end, simt + simdt - liftoff_);
    if (length(y1) == 0) return;
    s.held_rate = {std::atan2(dot(cross(y0, y1), plane_), dot(y0, y1)) / simdt, 0, 0};
  }

 private:
  static constexpr const char *kFlightTime = "FLIGHT_TIME";
  static constexpr double kMomentScale = 0.1, kRotDrag = 0.01;

  // Its engine and tank, read from its record: the host's own class needs no call through
  // the interface for them. Each is the first of its kind the class creates.
  double main_level() const { return main_ ? record_.thrusters.front().level : 0; }
  bool burning() const { return main_level() > 0 && tank_ && record_.propellants.front().mass > 0; }

  // The thrust axis the programme asks for at position rpos, seconds after liftoff: pitched
  // above the horizon toward downrange in the plane it flies in (the vertical taken within
  // that plane, so that the axis stays square to the plane's normal, the vessel's x axis);
  // zero right above the pole of that plane.
  VECTOR3 axis_at(VECTOR3 rpos, double flown) const {
    const double pitch = pitch_at(programme_, flown);
    const VECTOR3 in_plane = rpos - plane_ * dot(rpos, plane_);
    if (length(in_plane) == 0) return {0, 0, 0};
    const VECTOR3 up = unit(in_plane), downrange = cross(plane_, up);
    return up * std::sin(pitch) + downrange * std::cos(pitch);
  }

  // Reports a malformed line of this vessel's block as the host reports its own lines'.
  void refuse_line(const std::string &why) const {
    ScenarioReader *r = current_impl()->context.reader();
    if (r && r->error.empty()) {
      r->error = why;
      r->error_line = r->current_line;
    }
  }

  Vessel &record_;
  double empty_mass_, size_, max_fuel_, thrust_, isp_, cog_;
  std::string mesh_;
  std::vector<PitchRow> programme_;
  PROPELLANT_HANDLE tank_ = nullptr;
  THRUSTER_HANDLE main_ = nullptr;
  double liftoff_ = NAN;  // simulation time of the first step in flight
  bool plane_known_ = false;
  VECTOR3 plane_{1, 0, 0};
};

VESSEL *make_plain_vessel(Vessel &v, const ClassFile &cls, int flight_model) {
  return new PlainVessel(v, flight_model, cls);
}

// The world makes the module-less classes through this, from before any world exists.
[[maybe_unused]] const bool plain_vessel_installed = (plain_vessel_maker = make_plain_vessel, true);

}  // namespace

}  // namespace vk::host
