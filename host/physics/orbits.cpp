// The bodies in motion: the circular kind's rotation about the global +y axis and their
// circular orbits, and the published bodies' paths and the Earth's orientation.
#include <cmath>
#include <cstring>

#include "host/physics/body.h"
#include "host/physics/published_bodies.h"

namespace vk::host {

namespace {

// The date at which the solar-system file's positions and rotation angles hold.
constexpr double kEpochMjd = 51544.5;

// A zero period means no turning, and the offset comes back as given, not reduced to one turn. A
// negative period can give a negative angle, as fmod keeps the sign.
double rotation_at(const Body &b, double t) {
  return b.rotation_period != 0 ? fmod_two_pi(b.rotation_offset + kTwoPi * t / b.rotation_period)
                                : b.rotation_offset;
}

}  // namespace

// Without tilt the body turns about global y, x toward z: at a quarter turn fixed (1, 0, 0)
// becomes (0, 0, 1).
VECTOR3 BodyAxes::to_global(VECTOR3 f) const {
  if (tilted) return axes * f;
  const double c = std::cos(angle), n = std::sin(angle);
  return {c * f.x - n * f.z, f.y, n * f.x + c * f.z};
}

// Undoes to_global; the transpose serves as the inverse only while axes is orthonormal.
VECTOR3 BodyAxes::to_fixed(VECTOR3 g) const {
  if (tilted) return axes.transposed() * g;
  const double c = std::cos(angle), n = std::sin(angle);
  return {c * g.x + n * g.z, g.y, c * g.z - n * g.x};
}

// The first column lies where the equator's plane meets the global x-z plane. For a pole along +y
// the cross product vanishes and x stands in, giving the columns x, z, y. The set is left-handed,
// so an angle from the first column toward the second runs the same way as in to_global.
Mat3 equator_axes_of(VECTOR3 pole) {
  const VECTOR3 p = unit(pole);
  VECTOR3 node = cross(p, {0, 1, 0});
  node = length(node) > 1e-12 ? unit(node) : VECTOR3{1, 0, 0};
  return Mat3::columns(node, cross(node, p), p);
}

// Defaulted here, where PublishedBody is a complete type, as destroying the scratch's unique_ptrs
// requires.
EphemerisScratch::EphemerisScratch() = default;
EphemerisScratch::~EphemerisScratch() = default;
EphemerisScratch::EphemerisScratch(EphemerisScratch &&) noexcept = default;
EphemerisScratch &EphemerisScratch::operator=(EphemerisScratch &&) noexcept = default;

int index_of(const Bodies &bodies, const Body *b) {
  for (std::size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i].get() == b) return static_cast<int>(i);
  return -1;
}

// Only the plane and sense of the orbit come from the relative velocity; its speed is dropped for
// the circular rate sqrt(GM / r^3). The present offset is taken to hold at epoch, on the time
// scale of t in Ephemeris::at.
void set_circular_orbit(Body &body, const Body &parent, double epoch) {
  VECTOR3 offset = body.pos - parent.pos;
  VECTOR3 axis = cross(offset, body.vel - parent.vel);
  double r = length(offset);
  if (r == 0) {
    body.orbiting = false;
    return;
  }
  if (length(axis) == 0) axis = cross(offset, {0, 0, 1});  // no plane given: pick one
  if (length(axis) == 0) axis = cross(offset, {1, 0, 0});
  body.orbiting = true;
  body.orbit_offset = offset;
  body.orbit_axis = unit(axis);
  body.orbit_rate = std::sqrt(parent.gm() / (r * r * r));
  body.orbit_epoch = epoch;
}

// Works on a copy, so body keeps its orbit. A tangential speed 10% above circular gives 0.1, and
// radial velocity counts as error too; 1 stands for no circular speed to compare with.
double circular_speed_error(const Body &body, const Body &parent) {
  VECTOR3 offset = body.pos - parent.pos;
  Body probe = body;
  set_circular_orbit(probe, parent);
  VECTOR3 circular = probe.orbit_rate * cross(probe.orbit_axis, offset);
  double speed = length(circular);
  return speed > 0 ? length(body.vel - parent.vel - circular) / speed : 1;
}

void Ephemeris::at(double simt, std::vector<BodyMotion> &out, EphemerisScratch &scratch) const {
  // Orbits and rotation count seconds from kEpochMjd, published paths take a date: a start at
  // 51545.5 with simt 0 gives t = 86400.
  const double t = simt + (start_mjd - kEpochMjd) * 86400.0;
  const double mjd = start_mjd + simt / 86400.0;
  const std::size_t n = bodies.size();
  out.assign(n, BodyMotion{});
  // 0: not yet placed, 1: being placed (a parent loop ends here), 2: placed.
  std::vector<char> &done = scratch.placing;
  done.assign(n, 0);
  if (scratch.published.size() < n) scratch.published.resize(n);
  const bool published = have_published_bodies();
  auto place = [&](auto &self, std::size_t i) -> void {
    if (done[i]) return;
    done[i] = 1;
    const Body &b = *bodies[i];
    BodyMotion &m = out[i];
    m.orientation.angle = rotation_at(b, t);
    m.pos = b.pos;
    m.vel = b.vel;
    if (published && b.source != Source::None) {
      // Kept in the scratch between calls and rebuilt only when the body in this slot has another
      // source.
      std::unique_ptr<PublishedBody> &p = scratch.published[i];
      if (!p || p->source() != b.source) p = std::make_unique<PublishedBody>(b.source);
      // Without motion it stays where it is, turning.
      p->at(mjd, motion, m);
      done[i] = 2;
      return;
    }
    const int p = motion && b.orbiting ? index_of(bodies, b.parent) : -1;
    // A parent still being placed leaves this body at its own pos and vel. If A orbits B and B
    // orbits A, placing A first leaves B where it stands, and A then circles it.
    if (p >= 0 && static_cast<std::size_t>(p) != i && done[p] != 1) {
      self(self, p);
      const BodyMotion &pm = out[p];
      VECTOR3 offset =
          Mat3::rotation(b.orbit_axis, b.orbit_rate * (t - b.orbit_epoch)) * b.orbit_offset;
      VECTOR3 turn = b.orbit_rate * b.orbit_axis;
      m.pos = pm.pos + offset;
      m.vel = pm.vel + cross(turn, offset);
      // The parent's acceleration plus the centripetal term, which is -rate^2 x offset because the
      // axis is perpendicular to the offset.
      m.acc = pm.acc + cross(turn, cross(turn, offset));
    }
    done[i] = 2;
  };
  for (std::size_t i = 0; i < n; ++i) place(place, i);
}

// The scratch lasts for this call alone, so published bodies are built anew each time; repeated
// calls should pass their own.
void Ephemeris::at(double t, std::vector<BodyMotion> &out) const {
  EphemerisScratch scratch;
  at(t, out, scratch);
}

// All motions are computed before any body is overwritten, since at() reads the pos and vel that
// place() writes.
void Ephemeris::update(double t, std::vector<BodyMotion> &now, EphemerisScratch &scratch) const {
  at(t, now, scratch);
  place(now);
}

void Ephemeris::place(const std::vector<BodyMotion> &now) const {
  for (std::size_t i = 0; i < bodies.size() && i < now.size(); ++i) {
    Body &b = *bodies[i];
    b.orientation = now[i].orientation;
    b.pos = now[i].pos;
    b.vel = now[i].vel;
  }
}

// Every field of a body that at() and rotation_at() read: a field they come to read belongs
// here too, or a step would start from bodies computed before it changed.
BodiesAt::Course BodiesAt::course(const Bodies &bodies, const Body &b) {
  // pos and vel are among the numbers, so a keep() made before place() moves the bodies no longer
  // matches afterwards.
  return {index_of(bodies, b.parent),
          b.orbiting,
          b.source,
          {b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z, b.rotation_period,
           b.rotation_offset, b.orbit_offset.x, b.orbit_offset.y, b.orbit_offset.z, b.orbit_axis.x,
           b.orbit_axis.y, b.orbit_axis.z, b.orbit_rate, b.orbit_epoch}};
}

// Comparing bits lets an unchanged NaN match itself, which == would refuse.
bool BodiesAt::Course::operator==(const Course &o) const {
  return parent == o.parent && orbiting == o.orbiting && source == o.source &&
         std::memcmp(numbers, o.numbers, sizeof numbers) == 0;
}

void BodiesAt::keep(const Ephemeris &e, double t, const std::vector<BodyMotion> &now) {
  kept_ = true;
  t_ = t;
  start_mjd_ = e.start_mjd;
  motion_ = e.motion;
  courses_.resize(e.bodies.size());
  for (std::size_t i = 0; i < courses_.size(); ++i) courses_[i] = course(e.bodies, *e.bodies[i]);
  now_ = now;
}

// The result points into this object and holds until the next keep(); nullptr tells the caller to
// compute the motions itself.
const std::vector<BodyMotion> *BodiesAt::at(const Ephemeris &e, double t) const {
  // Compared as bits: a time or date of another sign or a NaN is another.
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  if (!kept_ || !same(t, t_) || !same(e.start_mjd, start_mjd_) || e.motion != motion_ ||
      e.bodies.size() != courses_.size() || now_.size() != courses_.size())
    return nullptr;
  for (std::size_t i = 0; i < courses_.size(); ++i)
    if (!(courses_[i] == course(e.bodies, *e.bodies[i]))) return nullptr;
  return &now_;
}

}  // namespace vk::host
