// The Earth, the Moon and the planets as the published models give them (ERFA, the open form
// of the astronomers' standard routines), in the host's global frame: the ecliptic and equinox
// of J2000, x toward the equinox, y toward the ecliptic's north pole, z toward ecliptic
// longitude 90 degrees. Seen from +y, the planets go round from +x toward +z.
//
// Dates are modified Julian dates in UTC, as calendars give them. The routines that take
// terrestrial time (TT) get UTC + (TAI - UTC) + 32.184 s, with the leap seconds of the date;
// those that take UT1 get UTC (|UT1 - UTC| stays below 0.9 s, which is 0.4 km along the
// equator).
#pragma once

#include <functional>

#include "host/physics/geometry.h"

namespace vk::host::almanac {

inline constexpr double kAstronomicalUnit = 149597870700.0;  // m

struct PosVel {
  VECTOR3 pos{0, 0, 0};  // m
  VECTOR3 vel{0, 0, 0};  // m/s
};

// TT - UTC on the date, s: 32.184 s plus the leap seconds then in force (the earliest table
// entry before 1960; the last one after the table ends).
double tt_minus_utc(double mjd_utc);

// The Earth's centre from the Sun's.
PosVel earth_heliocentric(double mjd_utc);
// The Moon's centre from the Earth's.
PosVel moon_geocentric(double mjd_utc);

// A planet's centre from the Sun's.
enum class Planet {
  Mercury = 1,
  Venus,
  EarthMoonBarycentre,
  Mars,
  Jupiter,
  Saturn,
  Uranus,
  Neptune
};
PosVel planet_heliocentric(Planet planet, double mjd_utc);

// Greenwich mean sidereal time, rad in [0, 2 pi): the hour angle of the mean equinox of date.
double greenwich_mean_sidereal_time(double mjd_utc);

// The mean obliquity of the ecliptic at J2000, rad.
double obliquity_j2000();

// The Earth's axes in the global frame on the date: column 0 points to longitude 0 on the
// equator, column 1 to the north pole, column 2 to longitude 90 degrees east, so that a place
// of longitude lon and latitude lat lies in the direction
// axes * (cos lat cos lon, sin lat, cos lat sin lon) from the centre. Precession, nutation and
// the Earth's rotation angle are those of the IAU 2006/2000A models; polar motion (below
// 0.5 arcseconds) is left out.
Mat3 earth_axes(double mjd_utc);

// A direction of the right-handed ecliptic J2000 axes in the global frame, and back.
VECTOR3 from_ecliptic(VECTOR3 ecliptic);
VECTOR3 to_ecliptic(VECTOR3 global);

// A body's published path asked often, for a few operations a call: the model is evaluated at
// whole hours of the date and joined by cubic Hermite interpolation of position and velocity,
// which stays within centimetres of the model for the Earth and the Moon. A Track keeps the
// last hour it was asked about; one thread asks it.
class Track {
 public:
  struct Point {
    VECTOR3 pos{0, 0, 0}, vel{0, 0, 0}, acc{0, 0, 0};  // m, m/s, m/s^2
  };
  explicit Track(std::function<PosVel(double mjd_utc)> model) : model_(std::move(model)) {}
  Point at(double mjd_utc) const;

 private:
  std::function<PosVel(double)> model_;
  mutable double hour_ = -1e300;  // the hour (in hours since MJD 0) the nodes bound
  mutable PosVel start_, end_;
};

// The Earth's axes (as earth_axes) asked often: the slow part, precession and nutation, is
// taken at the nearest whole hour of the date (it moves the pole 0.006 arcseconds an hour);
// the rotation angle is evaluated at every call.
class EarthAxes {
 public:
  Mat3 at(double mjd_utc) const;

 private:
  mutable double hour_ = -1e300;
  mutable double celestial_to_intermediate_[3][3] = {};
};

}  // namespace vk::host::almanac
