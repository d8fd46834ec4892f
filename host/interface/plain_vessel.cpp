// A vessel class without a module: its class file gives its mass, size, propellant and one
// main engine, so that a plain rocket can stand at a pad and fire; a pitch programme steers
// it downrange once it has lifted off.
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
// the last row's pitch holds after it, the first row's before it. Without one it keeps the
// attitude it has. A save in flight writes the seconds flown since liftoff,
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
    if (!mesh_.empty()) AddMesh(mesh_.c_str());
    PROPELLANT_HANDLE tank = max_fuel_ > 0 ? CreatePropellantResource(max_fuel_) : nullptr;
    if (thrust_ > 0) {
      main_ = CreateThruster({0, 0, 0}, {0, 1, 0}, thrust_, tank, isp_);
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

  // After each step in flight: the attitude the programme asks for at this time.
  void clbkPostStep(double simt, double, double) override {
    VesselState &s = record_.state;
    if (s.landed || !s.ref || programme_.empty()) {
      liftoff_ = NAN;
      return;
    }
    if (std::isnan(liftoff_)) {
      liftoff_ = simt;
      plane_known_ = false;
    }
    if (!plane_known_) {
      plane_ = s.orientation.column(0);  // the normal of the plane it flies in
      plane_known_ = true;
    }
    const double pitch = pitch_at(programme_, simt - liftoff_);
    const VECTOR3 up = unit(s.rpos), downrange = unit(cross(plane_, up));
    if (length(downrange) == 0) return;
    const VECTOR3 y = up * std::sin(pitch) + downrange * std::cos(pitch);
    const VECTOR3 z = downrange * std::sin(pitch) - up * std::cos(pitch);
    s.orientation = Mat3::columns(cross(y, z), y, z);
    s.vrot = {0, 0, 0};
  }

 private:
  static constexpr const char *kFlightTime = "FLIGHT_TIME";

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
  THRUSTER_HANDLE main_ = nullptr;
  double liftoff_ = NAN;  // simulation time of the first step in flight
  bool plane_known_ = false;
  VECTOR3 plane_{1, 0, 0};
};

}  // namespace

VESSEL *make_plain_vessel(Vessel &v, const ClassFile &cls, int flight_model) {
  return new PlainVessel(v, flight_model, cls);
}

}  // namespace vk::host
