// Where a vessel is: landed placement on a rotating body, free flight, and the records
// that modules hand over to set a state.
#include <bit>
#include <cmath>
#include <cstdint>

#include "host/physics/surface.h"
#include "host/world/world_impl.h"

namespace vk::host {

VECTOR3 global_pos(const VesselState &s) {
  return s.ref ? s.ref->pos + s.rpos : s.rpos;
}

namespace {
bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
}  // namespace

void set_landed(Vessel &v, Body &b, double lon, double lat, double heading) {
  VesselState &s = v.state();
  LandedPlace &p = s.place;
  // The sines and cosines kept are those of the place it stands on, if it stands: only those
  // of what changed are taken anew (a vessel put each frame at a new longitude of its turning
  // body takes none here). The longitude's are needed on a tilted body only, when first used.
  const bool standing = s.landed && s.ref;
  if (!standing || !same_bits(lon, s.longitude)) p.cos_lon = p.sin_lon = std::nan("");
  if (!standing || !same_bits(lat, s.latitude)) {
    p.cos_lat = std::cos(lat);
    p.sin_lat = std::sin(lat);
  }
  if (!standing || !same_bits(heading, s.heading)) {
    p.cos_heading = std::cos(heading);
    p.sin_heading = std::sin(heading);
  }
  s.ref = &b;
  s.landed = true;
  s.longitude = lon;
  s.latitude = lat;
  s.heading = heading;
  s.vrot = {0, 0, 0};
  p.cog_elev = v.setup.cog_elev;
  refresh_landed(s, true);
}

void refresh_landed(VesselState &s, bool turned) {
  const Body &b = *s.ref;
  LandedPlace &p = s.place;
  const double r = b.radius + p.cog_elev, spin = b.spin();
  // Where neither the body turned nor the vessel's height or the body's spin changed, the
  // vessel is where it was placed (the numbers compared as bits).
  if (!turned && same_bits(r, p.radius) && same_bits(spin, p.spin)) return;
  p.radius = r;
  p.spin = spin;
  // The local horizon as surface_axes() gives it, from the sines and cosines kept.
  const BodyAxes &o = b.orientation;
  VECTOR3 up, east;
  if (o.tilted) {
    if (std::isnan(p.cos_lon)) {
      p.cos_lon = std::cos(s.longitude);
      p.sin_lon = std::sin(s.longitude);
    }
    up = o.axes * VECTOR3{p.cos_lat * p.cos_lon, p.sin_lat, p.cos_lat * p.sin_lon};
    east = o.axes * VECTOR3{-p.sin_lon, 0, p.cos_lon};
  } else {
    const double a = s.longitude + o.angle, ca = std::cos(a), sa = std::sin(a);
    up = {p.cos_lat * ca, p.sin_lat, p.cos_lat * sa};
    east = {-sa, 0, ca};
  }
  const VECTOR3 north = cross(east, up);
  s.rpos = up * r;
  s.rvel = east * (r * p.cos_lat * spin);
  VECTOR3 forward = north * p.cos_heading + east * p.sin_heading;
  VECTOR3 right = cross(up, forward);
  s.orientation = Mat3::columns(right, up, forward);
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
