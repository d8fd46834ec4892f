// Where a vessel is: landed placement on a rotating body, free flight, and the records
// that modules hand over to set a state.
#include <cmath>

#include "host/physics/surface.h"
#include "host/world/world_impl.h"

namespace vk::host {

VECTOR3 global_pos(const VesselState &s) {
  return s.ref ? s.ref->pos + s.rpos : s.rpos;
}

void set_landed(Vessel &v, Body &b, double lon, double lat, double heading) {
  v.state().ref = &b;
  v.state().landed = true;
  v.state().longitude = lon;
  v.state().latitude = lat;
  v.state().heading = heading;
  v.state().vrot = {0, 0, 0};
  refresh_landed(v);
}

void refresh_landed(Vessel &v) {
  const Body &b = *v.state().ref;
  SurfaceAxes ax = surface_axes(v.state().longitude, v.state().latitude, b.orientation);
  double r = b.radius + v.setup.cog_elev;
  v.state().rpos = ax.up * r;
  v.state().rvel = ax.east * (r * std::cos(v.state().latitude) * b.spin());
  VECTOR3 forward = ax.north * std::cos(v.state().heading) + ax.east * std::sin(v.state().heading);
  VECTOR3 right = cross(ax.up, forward);
  v.state().orientation = Mat3::columns(right, ax.up, forward);
}

void set_flying(Vessel &v, Body *ref, VECTOR3 rpos, VECTOR3 rvel, const Mat3 &orientation,
                VECTOR3 vrot) {
  v.state().ref = ref;
  v.state().landed = false;
  v.state().rpos = rpos;
  v.state().rvel = rvel;
  v.state().orientation = orientation;
  v.state().vrot = vrot;
}

void equatorial(const Vessel &v, double &lon, double &lat, double &rad) {
  rad = length(v.state().rpos);
  SurfacePoint s =
      surface_point(v.state().rpos, v.state().ref ? v.state().ref->orientation : BodyAxes{});
  lon = s.longitude;
  lat = s.latitude;
}

double heading(const Vessel &v) {
  double lon, lat, rad;
  equatorial(v, lon, lat, rad);
  SurfaceAxes ax = surface_axes(lon, lat, v.state().ref ? v.state().ref->orientation : BodyAxes{});
  return compass_heading(v.state().orientation.column(2), ax);
}

StateVectors state_from_entry(const Body &b, const EntryState &e) {
  SurfaceAxes ax = surface_axes(e.longitude, e.latitude, b.orientation);
  VECTOR3 pos = ax.up * (b.radius + e.altitude);
  VECTOR3 horizontal = ax.north * std::cos(e.heading) + ax.east * std::sin(e.heading);
  VECTOR3 vel = (horizontal * std::cos(e.path_angle) + ax.up * std::sin(e.path_angle)) * e.speed;
  if (e.ground) vel = vel + b.surface_velocity(pos);
  return {pos, vel};
}

void World::Impl::apply_status(Vessel &v, const VESSELSTATUS &vs) {
  Body *ref = registry.body(vs.rbody);
  if (vs.rbody && !ref) diagnose(&v, "oapiCreateVessel", "unknown reference body handle");
  if (!ref) ref = v.state().ref;
  if (vs.status == 1 && ref) {
    set_landed(v, *ref, vs.vdata[0].x, vs.vdata[0].y, vs.vdata[0].z);
  } else {
    set_flying(v, ref, vs.rpos, vs.rvel, rotation_from_euler(vs.arot), vs.vrot);
  }
  if (!v.propellants.empty()) {
    Propellant &p = v.propellants.front();
    double level = std::fmax(0.0, std::fmin(1.0, vs.fuel));
    if (level != vs.fuel) diagnose(&v, "oapiCreateVessel", "propellant level outside 0 to 1");
    p.mass = level * p.max_mass;
  }
  for (auto &g : v.groups) {
    if (g.type == THGROUP_MAIN)
      for (int t : g.members) v.set_thruster_level(t, std::fmax(0.0, vs.eng_main));
    if (g.type == THGROUP_RETRO)
      for (int t : g.members) v.set_thruster_level(t, std::fmax(0.0, -vs.eng_main));
    if (g.type == THGROUP_HOVER)
      for (int t : g.members) v.set_thruster_level(t, std::fmax(0.0, vs.eng_hovr));
  }
}

void World::Impl::apply_state_record(Vessel &v, const StateRecordV2 &rec) {
  Body *ref = registry.body(rec.rbody);
  if (!ref) {
    diagnose(&v, "DefSetStateEx", "unknown reference body handle");
    return;
  }
  if (rec.status == 1) {
    set_landed(v, *ref, rec.surf_lng, rec.surf_lat, rec.surf_hdg);
  } else {
    set_flying(v, ref, rec.rpos, rec.rvel, rotation_from_euler(rec.arot), rec.vrot);
  }
  for (DWORD i = 0; rec.fuel && i < rec.nfuel; ++i) {
    if (rec.fuel[i].idx >= v.propellants.size()) {
      diagnose(&v, "DefSetStateEx",
               "propellant index " + std::to_string(rec.fuel[i].idx) + " does not exist");
      continue;
    }
    Propellant &p = v.propellants[rec.fuel[i].idx];
    p.mass = std::fmax(0.0, std::fmin(1.0, rec.fuel[i].level)) * p.max_mass;
  }
  for (DWORD i = 0; rec.thruster && i < rec.nthruster; ++i) {
    if (rec.thruster[i].idx >= v.thrusters.size()) {
      diagnose(&v, "DefSetStateEx",
               "thruster index " + std::to_string(rec.thruster[i].idx) + " does not exist");
      continue;
    }
    v.set_thruster_level(static_cast<int>(rec.thruster[i].idx),
                         std::fmax(0.0, std::fmin(1.0, rec.thruster[i].level)));
  }
}

}  // namespace vk::host
