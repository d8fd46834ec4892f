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
//   END
// A body with a Parent (defined earlier in the file) moves on a circular orbit about it
// through its Pos, in the plane and sense of its Vel; Vel must be that orbit's velocity
// (within 1 percent of the circular speed) so that the file reads as the body moves.
#include <cmath>
#include <sstream>

#include "host/interface/files.h"
#include "host/world/world_impl.h"

namespace vk::host {

void load_solar_system(World::Impl &w) {
  std::filesystem::path file = w.self.find_file("Config/" + w.options.system + ".cfg");
  if (file.empty()) return;  // an empty world: tests add their own bodies
  std::istringstream in(read_input_file(file, "solar-system file"));
  std::string line;
  int n = 0;
  int parent_line = 0, vel_line = 0;
  std::unique_ptr<Body> body;
  auto fail = [&](const std::string &why) { throw InputError(file.string(), n, why); };
  auto orbit = [&](Body &b, int parent_at, int vel_at) {
    const Body *parent = nullptr;
    for (auto &other : w.registry.bodies())
      if (other->name == b.parent) parent = other.get();
    if (!parent)
      throw InputError(file.string(), parent_at,
                       "parent \"" + b.parent + "\" is not a body defined above");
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
      if (!body->parent.empty()) orbit(*body, parent_line, vel_line);
      w.registry.add_body(std::move(body));
      parent_line = vel_line = 0;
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
      words >> body->parent;
    else if (key == "Atmosphere")
      body->atmosphere = true;
    else
      fail("unknown body line \"" + key + "\"");
  }
  if (body) fail("body block without END");
}

}  // namespace vk::host
