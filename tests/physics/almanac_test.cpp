// The published models against the almanacs: sidereal time, the obliquity, the Earth's
// perihelion and aphelion, the Sun at an equinox and the solstices, the Moon at a perigee and
// an apogee. Each figure is the one the almanacs print; the dates are UTC.
#include "host/physics/almanac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vk::host;
using vk::kPi;
namespace almanac = vk::host::almanac;

namespace {

constexpr double kDeg = kPi / 180;

// MJD of a UTC calendar date and time (the proleptic Gregorian calendar from 1900 to 2099).
double mjd(int year, int month, int day, int hour, int minute) {
  int y = month <= 2 ? year - 1 : year, m = month <= 2 ? month + 12 : month;
  double jd = std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + day - 1524.5 +
              (2 - y / 100 + y / 400);
  return jd - 2400000.5 + (hour + minute / 60.0) / 24;
}

// The least (sign -1) or the greatest (+1) of f over a window of days around a date: hour by
// hour, then minute by minute about the best hour.
struct Extreme {
  double mjd, value;
};
Extreme extreme(const std::function<double(double)> &f, double around, double days, int sign) {
  Extreme best{around, f(around)};
  auto scan = [&](double from, double to, double step) {
    for (double t = from; t <= to; t += step)
      if (double v = f(t); sign * v > sign * best.value) best = {t, v};
  };
  scan(around - days, around + days, 1.0 / 24);
  double hour = best.mjd;
  scan(hour - 1.0 / 24, hour + 1.0 / 24, 1.0 / 1440);
  return best;
}

double sun_distance_km(double t) {
  return length(almanac::earth_heliocentric(t).pos) / 1000;
}
double moon_distance_km(double t) {
  return length(almanac::moon_geocentric(t).pos) / 1000;
}
// The Sun's declination seen from the Earth's centre, degrees.
double sun_declination(double t) {
  VECTOR3 sun = unit(-almanac::earth_heliocentric(t).pos);
  return std::asin(dot(sun, almanac::earth_axes(t).column(1))) / kDeg;
}

}  // namespace

TEST(Almanac, SiderealTimeAndObliquityAreThePublishedOnes) {
  // 2000 January 1, 12h UT1: 18.697374558 h.
  EXPECT_NEAR(almanac::greenwich_mean_sidereal_time(51544.5) * 12 / kPi, 18.697374558, 1e-6);
  // One sidereal day of 86164.0905 s brings the mean equinox back to the meridian.
  const double t0 = mjd(2023, 5, 1, 0, 0);
  double turn = almanac::greenwich_mean_sidereal_time(t0 + 86164.0905 / 86400) -
                almanac::greenwich_mean_sidereal_time(t0);
  EXPECT_NEAR(std::remainder(turn, 2 * kPi), 0, 2e-3 * 2 * kPi / 86164.0905);  // 2 ms
  EXPECT_NEAR(almanac::obliquity_j2000() / kDeg, 23.4392911, 1e-7);
}

TEST(Almanac, TheEarthAndTheMoonAreNearestAndFarthestWhenTheAlmanacsSay) {
  // Each extreme is sought over a window of days about the published time. The Earth's
  // distance changes by metres an hour at its extremes, so its time is loose.
  struct Case {
    const char *what;
    double (*distance_km)(double mjd);
    double when, km;
    int sign;  // -1 nearest, +1 farthest
    double window_days, km_within, days_within;
  };
  const Case cases[] = {
      {"perihelion 2020", sun_distance_km, mjd(2020, 1, 5, 7, 48), 147091144, -1, 2, 50, 0.5 / 24},
      {"aphelion 2020", sun_distance_km, mjd(2020, 7, 4, 11, 35), 152095295, +1, 2, 50, 0.5 / 24},
      {"perihelion 2024", sun_distance_km, mjd(2024, 1, 3, 0, 39), 147100632, -1, 2, 50, 0.5 / 24},
      {"perigee 2016-11-14", moon_distance_km, mjd(2016, 11, 14, 11, 22), 356509, -1, 1, 10,
       1.0 / 24},
      {"apogee 2016-10-31", moon_distance_km, mjd(2016, 10, 31, 19, 27), 406662, +1, 1, 10,
       1.0 / 24},
  };
  for (const Case &c : cases) {
    Extreme e = extreme(c.distance_km, c.when, c.window_days, c.sign);
    EXPECT_NEAR(e.value, c.km, c.km_within) << c.what;
    EXPECT_NEAR(e.mjd, c.when, c.days_within) << c.what;
  }
}

TEST(Almanac, TheSunStandsOverTheEquatorAtTheEquinoxAndTheTropicsAtTheSolstices) {
  EXPECT_NEAR(sun_declination(mjd(2024, 3, 20, 3, 6)), 0, 0.01);
  // The Sun's declination at a solstice is the obliquity of the date, 23.44 degrees in 2024.
  EXPECT_NEAR(sun_declination(mjd(2024, 6, 20, 20, 51)), 23.44, 0.01);
  EXPECT_NEAR(sun_declination(mjd(2024, 12, 21, 9, 20)), -23.44, 0.01);
  // Nowhere near the untilted Earth, whose equator is the Earth's orbit.
  EXPECT_GT(std::fabs(sun_declination(mjd(2024, 6, 20, 20, 51))), 23);
}

TEST(Almanac, TheEarthsAxesAreARotationWithItsPoleTiltedByTheObliquity) {
  Mat3 a = almanac::earth_axes(mjd(2026, 12, 21, 12, 0));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(dot(a.column(i), a.column(j)), i == j ? 1 : 0, 1e-12);
  // Right-handed in the same sense as the untilted bodies' axes (x, y, z = lon 0, pole, lon 90).
  EXPECT_NEAR(dot(cross(a.column(0), a.column(1)), a.column(2)), 1, 1e-12);
  // The pole within a degree of the J2000 one (precession moves it 50 arcseconds a year).
  double tilt = std::acos(a.column(1).y) / kDeg;
  EXPECT_NEAR(tilt, 23.44, 0.05);
}

TEST(Almanac, TracksAndAxesAskedEveryFrameKeepToTheModels) {
  // The Moon's model gives a velocity that differs from its position's rate by some mm/s, so
  // the interpolation through both keeps to it within a metre or two.
  struct Case {
    const char *what;
    almanac::PosVel (*model)(double);
    double metres, metres_per_second;
  };
  const double t0 = mjd(2025, 3, 14, 6, 0);
  for (const Case &c : {Case{"Earth", almanac::earth_heliocentric, 0.1, 1e-4},
                        Case{"Moon", almanac::moon_geocentric, 2, 1e-2}}) {
    almanac::Track track(c.model);
    double worst_pos = 0, worst_vel = 0;
    for (double minutes = 0; minutes < 3 * 24 * 60; minutes += 7.3) {
      const double t = t0 + minutes / 1440;
      almanac::Track::Point p = track.at(t);
      almanac::PosVel m = c.model(t);
      worst_pos = std::fmax(worst_pos, length(p.pos - m.pos));
      worst_vel = std::fmax(worst_vel, length(p.vel - m.vel));
    }
    EXPECT_LT(worst_pos, c.metres) << c.what;
    EXPECT_LT(worst_vel, c.metres_per_second) << c.what;
  }
  // The acceleration is the velocity's rate: the Earth's pull toward the Sun, 5.9 mm/s^2.
  almanac::Track earth(almanac::earth_heliocentric);
  almanac::Track::Point p = earth.at(t0 + 0.3);
  EXPECT_NEAR(length(p.acc), 5.9e-3, 0.1e-3);
  EXPECT_LT(dot(unit(p.acc), unit(p.pos)), -0.999);

  almanac::EarthAxes axes;
  double worst_axis = 0;
  for (double minutes = 0; minutes < 24 * 60; minutes += 7.3) {
    const double t = t0 + minutes / 1440;
    Mat3 a = axes.at(t), b = almanac::earth_axes(t);
    for (int c = 0; c < 3; ++c)
      worst_axis = std::fmax(worst_axis, length(a.column(c) - b.column(c)));
  }
  EXPECT_LT(worst_axis, 5e-8);  // rad, 0.3 m on the surface
}
