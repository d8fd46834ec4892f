// The published bodies through the almanac: each path joined hour by hour (almanac::Track),
// the Earth's axes with the precession and nutation of the hour (almanac::EarthAxes).
#include "host/physics/published_bodies.h"

#include <cmath>
#include <functional>

#include "host/physics/almanac.h"

namespace vk::host {

namespace {

// The Earth's rotation angle grows by this many turns a day of UT1.
constexpr double kEarthTurnsPerDay = 1.00273781191135448;

almanac::PosVel sum(const almanac::PosVel &a, const almanac::PosVel &b) {
  return {a.pos + b.pos, a.vel + b.vel};
}

std::function<almanac::PosVel(double)> model(Source source) {
  using almanac::Planet;
  struct Of {
    Source source;
    Planet planet;
  };
  constexpr Of kPlanets[] = {{Source::Mercury, Planet::Mercury}, {Source::Venus, Planet::Venus},
                             {Source::Mars, Planet::Mars},       {Source::Jupiter, Planet::Jupiter},
                             {Source::Saturn, Planet::Saturn},   {Source::Uranus, Planet::Uranus},
                             {Source::Neptune, Planet::Neptune}};
  if (source == Source::Earth) return almanac::earth_heliocentric;
  if (source == Source::Moon)
    return [](double mjd) {
      return sum(almanac::earth_heliocentric(mjd), almanac::moon_geocentric(mjd));
    };
  for (const Of &o : kPlanets)
    if (o.source == source)
      return [p = o.planet](double mjd) { return almanac::planet_heliocentric(p, mjd); };
  return [](double) { return almanac::PosVel{}; };  // the Sun: the frame's origin
}

}  // namespace

bool have_published_bodies() {
  return true;
}

struct PublishedBody::Models {
  explicit Models(Source s) : path(model(s)) {}
  almanac::Track path;
  almanac::EarthAxes axes;
};

PublishedBody::PublishedBody(Source source)
    : source_(source), models_(std::make_unique<Models>(source)) {}
PublishedBody::~PublishedBody() = default;

void PublishedBody::at(double mjd, bool moving, BodyMotion &out) const {
  if (moving) {
    // The Sun is the frame's origin.
    const almanac::Track::Point p =
        source_ == Source::Sun ? almanac::Track::Point{} : models_->path.at(mjd);
    out.pos = p.pos;
    out.vel = p.vel;
    out.acc = p.acc;
  }
  if (source_ != Source::Earth) return;
  BodyAxes &o = out.orientation;
  o.tilted = true;
  o.axes = models_->axes.at(mjd);
  o.rate = kTwoPi * kEarthTurnsPerDay / 86400;
  const Mat3 equator = equator_axes_of(o.pole());
  const VECTOR3 lon0 = o.axes.column(0);
  o.angle = std::atan2(dot(lon0, equator.column(1)), dot(lon0, equator.column(0)));
  if (o.angle < 0) o.angle += kTwoPi;
}

}  // namespace vk::host
