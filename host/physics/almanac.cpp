// The published models through ERFA: dates split into two parts for the routines' precision,
// and every vector turned from their equatorial axes into the global frame.
#include "host/physics/almanac.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace vk::host::almanac {

namespace {

constexpr double kMjdZero = 2400000.5;  // the Julian date of MJD 0
constexpr double kSecondsPerDay = 86400.0;
constexpr double kTtMinusTai = 32.184;  // s
constexpr double kNoPolarMotion[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Equatorial (ICRS) axes into the right-handed ecliptic of J2000.
struct EclipticMatrix {
  double r[3][3];
  EclipticMatrix() { eraEcm06(ERFA_DJ00, 0.0, r); }
};
const EclipticMatrix &ecliptic_matrix() {
  static const EclipticMatrix m;
  return m;
}

VECTOR3 from_equatorial(const double v[3]) {
  const double(&r)[3][3] = ecliptic_matrix().r;
  auto row = [&](int i) { return r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2]; };
  return from_ecliptic({row(0), row(1), row(2)});
}

// The routines' position-velocity (AU, AU/day) in the global frame (m, m/s).
PosVel global(const double pv[2][3]) {
  PosVel out;
  out.pos = from_equatorial(pv[0]) * kAstronomicalUnit;
  out.vel = from_equatorial(pv[1]) * (kAstronomicalUnit / kSecondsPerDay);
  return out;
}

// The TT date as the routines take it: the MJD epoch and the days since.
struct TwoPart {
  double a, b;
};
TwoPart tt(double mjd_utc) {
  return {kMjdZero, mjd_utc + tt_minus_utc(mjd_utc) / kSecondsPerDay};
}

}  // namespace

VECTOR3 from_ecliptic(VECTOR3 e) {
  return {e.x, e.z, e.y};
}
VECTOR3 to_ecliptic(VECTOR3 g) {
  return {g.x, g.z, g.y};
}

double tt_minus_utc(double mjd_utc) {
  int year = 0, month = 0, day = 0;
  double fraction = 0, tai_minus_utc = 0;
  // The leap-second table starts in 1960; earlier dates take its first entry.
  double mjd = std::fmax(mjd_utc, 36934.0);  // 1960 January 1
  if (eraJd2cal(kMjdZero, mjd, &year, &month, &day, &fraction) != 0) return kTtMinusTai;
  // A status of 1 only says the date lies past the table's end, whose last entry then holds.
  if (eraDat(year, month, day, fraction, &tai_minus_utc) < 0) return kTtMinusTai;
  return tai_minus_utc + kTtMinusTai;
}

PosVel earth_heliocentric(double mjd_utc) {
  TwoPart t = tt(mjd_utc);
  double heliocentric[2][3], barycentric[2][3];
  eraEpv00(t.a, t.b, heliocentric, barycentric);
  return global(heliocentric);
}

PosVel moon_geocentric(double mjd_utc) {
  TwoPart t = tt(mjd_utc);
  double pv[2][3];
  eraMoon98(t.a, t.b, pv);
  return global(pv);
}

PosVel planet_heliocentric(Planet planet, double mjd_utc) {
  TwoPart t = tt(mjd_utc);
  double pv[2][3];
  eraPlan94(t.a, t.b, static_cast<int>(planet), pv);
  return global(pv);
}

double greenwich_mean_sidereal_time(double mjd_utc) {
  TwoPart t = tt(mjd_utc);
  return eraGmst06(kMjdZero, mjd_utc, t.a, t.b);
}

double obliquity_j2000() {
  return eraObl80(ERFA_DJ00, 0.0);
}

namespace {

// The terrestrial axes' directions are the rows of the celestial-to-terrestrial matrix; the
// host's body axes are terrestrial x, the pole (terrestrial z) and terrestrial y, in that order.
Mat3 body_axes(const double c2t[3][3]) {
  return Mat3::columns(from_equatorial(c2t[0]), from_equatorial(c2t[2]), from_equatorial(c2t[1]));
}

// Celestial to terrestrial: the rotation angle of the date about the pole after the
// precession-nutation matrix c2i (polar motion left out).
Mat3 terrestrial(const double c2i[3][3], double mjd_utc) {
  double c2t[3][3];
  eraC2tcio(const_cast<double(*)[3]>(c2i), eraEra00(kMjdZero, mjd_utc),
            const_cast<double(*)[3]>(kNoPolarMotion), c2t);
  return body_axes(c2t);
}

}  // namespace

Mat3 earth_axes(double mjd_utc) {
  TwoPart t = tt(mjd_utc);
  double c2i[3][3];
  eraC2i06a(t.a, t.b, c2i);
  return terrestrial(c2i, mjd_utc);
}

Mat3 EarthAxes::at(double mjd_utc) const {
  double hour = std::round(mjd_utc * 24);
  if (hour != hour_) {
    TwoPart t = tt(hour / 24);
    eraC2i06a(t.a, t.b, celestial_to_intermediate_);
    hour_ = hour;
  }
  return terrestrial(celestial_to_intermediate_, mjd_utc);
}

Track::Point Track::at(double mjd_utc) const {
  constexpr double kStep = 3600;  // s between nodes
  double hour = std::floor(mjd_utc * 24);
  if (hour != hour_) {
    // Moving on by an hour, the old end is the new start.
    start_ = hour == hour_ + 1 ? end_ : model_(hour / 24);
    end_ = model_((hour + 1) / 24);
    hour_ = hour;
  }
  // Cubic Hermite on s in [0, 1] over the hour, and its first and second derivatives.
  const double s = (mjd_utc * 24 - hour), s2 = s * s, s3 = s2 * s;
  const VECTOR3 p0 = start_.pos, p1 = end_.pos, m0 = start_.vel * kStep, m1 = end_.vel * kStep;
  Point out;
  out.pos = (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * p1 +
            (s3 - s2) * m1;
  out.vel = ((6 * s2 - 6 * s) * p0 + (3 * s2 - 4 * s + 1) * m0 + (-6 * s2 + 6 * s) * p1 +
             (3 * s2 - 2 * s) * m1) /
            kStep;
  out.acc = ((12 * s - 6) * p0 + (6 * s - 4) * m0 + (-12 * s + 6) * p1 + (6 * s - 2) * m1) /
            (kStep * kStep);
  return out;
}

}  // namespace vk::host::almanac
