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

Mat3 earth_axes(double mjd_utc) {
  TwoPart t = tt(mjd_utc);
  double c2t[3][3];
  eraC2t06a(t.a, t.b, kMjdZero, mjd_utc, 0.0, 0.0, c2t);
  // The terrestrial axes' directions are the rows of the celestial-to-terrestrial matrix;
  // the host's body axes are terrestrial x, the pole (z) and terrestrial y, in that order.
  const double *lon0 = c2t[0], *lon90 = c2t[1], *pole = c2t[2];
  return Mat3::columns(from_equatorial(lon0), from_equatorial(pole), from_equatorial(lon90));
}

}  // namespace vk::host::almanac
