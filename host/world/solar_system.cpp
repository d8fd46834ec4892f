// The solar-system file: one block per body.
//   BODY Earth
//     Mass 5.9722e24
//     Radius 6371000
//     RotPeriod 86164.0905
//     RotOffset 0
//     Parent Sun
//     Pos 1.495978707e11 0 0
//     Vel 0 0 29785.14
//     Atmosphere Standard
//     J2 1.08263e-3 6378137
//   END
// A body with a Parent (defined earlier in the file) moves on a circular orbit about it
// through its Pos, in the plane and sense of its Vel; Vel must be that orbit's velocity
// (within 1 percent of the circular speed) so that the file reads as the body moves.
// Atmosphere is None (the default), Standard (the 1976 standard atmosphere) or
// "Table altitude density altitude density ..." (m, kg/m^3; at least two points, altitudes
// rising, densities positive; exponential between points, no air above the last).
// J2 gives the body's field its second zonal harmonic about the body's pole: the coefficient,
// then the radius it is referred to (m; the body's Radius when left out). Without it the body
// pulls as a point mass. The zonal pull at the surface, at most 3 |J2| (reference radius /
// Radius)^2 of the point-mass pull, is held to half of it, so that the flight's bounds on a
// body's gravity (twice its point-mass pull at the surface) hold.
// "Ephemeris NAME" (Sun, Mercury, Venus, Earth, Moon, Mars, Jupiter, Saturn, Uranus,
// Neptune) takes the body's motion from the published models, and for the Earth its
// orientation; the entry's other lines still describe a body of the circular kind, which a
// build without the models (Windows) flies instead, saying so once.
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "host/base/files.h"
#include "host/physics/published_bodies.h"
#include "host/world/world_impl.h"

namespace vk::host {

namespace {

// Once a process for each file: the build flies its ephemeris bodies as their entries'
// circular kind.
void say_circular(const std::string &file, const std::string &bodies) {
  static std::set<std::string> said;
  if (!said.insert(file).second) return;
  std::fprintf(stderr,
               "warning: %s: this build has no ephemeris: %s fly their entries' circular orbits "
               "and rotation instead\n",
               file.c_str(), bodies.c_str());
}

}  // namespace

void load_solar_system(World::Impl &w) {
  std::filesystem::path file = w.self.find_file("Config/" + w.options.system + ".cfg");
  if (file.empty()) return;  // an empty world: tests add their own bodies
  std::istringstream in(read_input_file(file, "solar-system file"));
  std::string line;
  int n = 0;
  int parent_line = 0, vel_line = 0, j2_line = 0;
  std::string circular;  // the ephemeris bodies this build flies as the circular kind
  std::unique_ptr<Body> body;
  std::string parent_name;
  auto fail = [&](const std::string &why) { throw InputError(file.string(), n, why); };
  auto atmosphere = [&](std::istringstream &words, Atmosphere &out) {
    std::string model;
    words >> model;
    out = Atmosphere{};
    if (model == "None") {
    } else if (model == "Standard") {
      out.model = Atmosphere::Model::Standard;
    } else if (model == "Table") {
      out.model = Atmosphere::Model::Table;
      Atmosphere::Point p;
      while (words >> p.altitude) {
        if (!(words >> p.density)) fail("Atmosphere Table: an altitude without a density");
        if (!std::isfinite(p.altitude) || !std::isfinite(p.density) || !(p.density > 0))
          fail("Atmosphere Table: densities must be positive numbers, in kg/m^3");
        if (!out.table.empty() && !(p.altitude > out.table.back().altitude))
          fail("Atmosphere Table: altitudes must rise");
        out.table.push_back(p);
      }
      if (!words.eof()) fail("Atmosphere Table: expected numbers, altitude and density in turn");
      if (out.table.size() < 2) fail("Atmosphere Table: needs at least two points");
    } else {
      fail(
          "expected \"Atmosphere None\", \"Atmosphere Standard\" or \"Atmosphere Table "
          "altitude density ...\"");
    }
    std::string extra;
    if (words >> extra) fail("unexpected \"" + extra + "\" after the atmosphere");
  };
  auto oblateness = [&](std::istringstream &words, Body &b) {
    const char *form = "expected \"J2 coefficient\" or \"J2 coefficient reference-radius\"";
    if (!(words >> b.j2) || !std::isfinite(b.j2)) fail(form);
    b.j2_radius = 0;  // the body's Radius, once the block has given it
    double radius;
    if (words >> radius) {
      if (!std::isfinite(radius) || !(radius > 0))
        fail("J2: the reference radius must be a positive number of metres");
      b.j2_radius = radius;
    } else if (!words.eof()) {
      fail(form);
    }
    words.clear();
    std::string extra;
    if (words >> extra) fail("unexpected \"" + extra + "\" after J2");
    j2_line = n;
  };
  auto check_oblateness = [&](Body &b) {
    if (b.j2 == 0) return;
    if (b.j2_radius == 0) b.j2_radius = b.radius;
    const double q = b.j2_radius / b.radius, share = 3 * std::fabs(b.j2) * q * q;
    if (!(share <= 0.5))
      throw InputError(file.string(), j2_line,
                       "J2 is too large for the body: its pull at the surface would reach " +
                           number(share) +
                           " of the point-mass pull (3 |J2| (reference radius / Radius)^2), "
                           "more than 0.5");
  };
  auto orbit = [&](Body &b, int parent_at, int vel_at) {
    const Body *parent = nullptr;
    for (auto &other : w.registry.bodies())
      if (other->name == parent_name) parent = other.get();
    if (!parent)
      throw InputError(file.string(), parent_at,
                       "parent \"" + parent_name + "\" is not a body defined above");
    b.parent = parent;
    set_circular_orbit(b, *parent);
    if (!b.orbiting)
      throw InputError(file.string(), n, "body \"" + b.name + "\" sits on its parent's centre");
    if (circular_speed_error(b, *parent) > 0.01) {
      VECTOR3 v = parent->vel + b.orbit_rate * cross(b.orbit_axis, b.orbit_offset);
      throw InputError(file.string(), vel_at ? vel_at : n,
                       "Vel is not a circular orbit about " + parent->name + ": expected " +
                           number(v.x) + " " + number(v.y) + " " + number(v.z));
    }
  };
  auto source = [&](std::istringstream &words) {
    std::string name, extra;
    words >> name;
    const std::optional<Source> s = source_named(name);
    if (!s)
      fail(
          "expected \"Ephemeris NAME\", NAME one of Sun, Mercury, Venus, Earth, Moon, Mars, "
          "Jupiter, Saturn, Uranus, Neptune");
    if (words >> extra) fail("unexpected \"" + extra + "\" after the ephemeris's name");
    body->source = *s;
  };
  while (std::getline(in, line)) {
    ++n;
    std::istringstream words(line.substr(0, line.find(';')));
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    if (key == "BODY") {
      if (body) fail("BODY inside a body block");
      body = std::make_unique<Body>();
      if (!(words >> body->name)) fail("expected \"BODY name\"");
      if (w.registry.find_body(body->name)) fail("body \"" + body->name + "\" defined twice");
      continue;
    }
    if (!body) fail("\"" + key + "\" outside a body block");
    if (key == "END") {
      if (body->radius <= 0 || body->mass <= 0) fail("body needs a positive Mass and Radius");
      check_oblateness(*body);
      if (!parent_name.empty()) orbit(*body, parent_line, vel_line);
      if (body->source != Source::None && !have_published_bodies()) {
        circular += (circular.empty() ? "" : ", ") + body->name;
        body->source = Source::None;
      }
      w.registry.add_body(std::move(body));
      parent_line = vel_line = j2_line = 0;
      parent_name.clear();
      continue;
    }
    auto scalar = [&](double &out) {
      if (!(words >> out) || !std::isfinite(out)) fail("expected \"" + key + " number\"");
    };
    auto vector = [&](VECTOR3 &out) {
      if (!(words >> out.x >> out.y >> out.z)) fail("expected \"" + key + " x y z\"");
    };
    if (key == "Vel") vel_line = n;
    if (key == "Parent") parent_line = n;
    if (key == "Mass")
      scalar(body->mass);
    else if (key == "Radius")
      scalar(body->radius);
    else if (key == "RotPeriod")
      scalar(body->rotation_period);
    else if (key == "RotOffset")
      scalar(body->rotation_offset);
    else if (key == "Pos")
      vector(body->pos);
    else if (key == "Vel")
      vector(body->vel);
    else if (key == "Parent")
      words >> parent_name;
    else if (key == "Atmosphere")
      atmosphere(words, body->atmosphere);
    else if (key == "J2")
      oblateness(words, *body);
    else if (key == "Ephemeris")
      source(words);
    else
      fail("unknown body line \"" + key + "\"");
  }
  if (body) fail("body block without END");
  if (!circular.empty()) say_circular(file.string(), circular);
}

}  // namespace vk::host
