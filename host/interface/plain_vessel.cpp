// A vessel class without a module: its class file gives its mass, size, propellant and one
// main engine, so that a plain rocket can stand at a pad and fire.
//   ClassName = Rocket
//   Mass = 20000            empty mass, kg
//   Size = 15               m
//   MaxFuel = 80000         kg
//   MaxMainThrust = 1.5e6   N
//   Isp = 3000              m/s
//   COG_elev = 12           m
//   MeshName = Rocket/rocket
#include <cstdlib>

#include "host/world/world_impl.h"

namespace vk::host {

namespace {

double number_value(const ClassFile &cls, const char *key, double fallback) {
  std::string text = cls.value(key);
  if (text.empty()) return fallback;
  char *end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end || !std::isfinite(v))
    throw InputError(cls.path.string(), 0, std::string(key) + " is not a number: \"" + text + "\"");
  return v;
}

class PlainVessel : public VESSEL2 {
 public:
  PlainVessel(OBJHANDLE h, int fmodel, const ClassFile &cls) : VESSEL2(h, fmodel) {
    empty_mass_ = number_value(cls, "Mass", 1000);
    size_ = number_value(cls, "Size", 10);
    max_fuel_ = number_value(cls, "MaxFuel", 0);
    thrust_ = number_value(cls, "MaxMainThrust", 0);
    isp_ = number_value(cls, "Isp", 3000);
    cog_ = number_value(cls, "COG_elev", 0);
    mesh_ = cls.value("MeshName");
  }

  void clbkClassSetup(FILEHANDLE) override {
    SetEmptyMass(empty_mass_);
    SetSize(size_);
    SetCOG_elev(cog_);
    SetPMI({size_ * size_ / 12, size_ * size_ / 12, 1});
    SetCrossSections({size_ * 2, size_ * 2, size_ / 2});
    SetCW(0.3, 0.3, 1, 1);
    if (!mesh_.empty()) AddMesh(mesh_.c_str());
    PROPELLANT_HANDLE tank = max_fuel_ > 0 ? CreatePropellantResource(max_fuel_) : nullptr;
    if (thrust_ > 0) {
      main_ = CreateThruster({0, 0, 0}, {0, 1, 0}, thrust_, tank, isp_);
      CreateThrusterGroup(&main_, 1, THGROUP_MAIN);
    }
  }

 private:
  double empty_mass_, size_, max_fuel_, thrust_, isp_, cog_;
  std::string mesh_;
  THRUSTER_HANDLE main_ = nullptr;
};

}  // namespace

VESSEL *make_plain_vessel(Vessel &v, const ClassFile &cls, int flight_model) {
  return new PlainVessel(v.handle(), flight_model, cls);
}

}  // namespace vk::host
