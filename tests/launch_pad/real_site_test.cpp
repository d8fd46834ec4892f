// The floodlights at a real launch site (28.6083 N, 80.6041 W) on the Earth of the published
// models: they come on at sunset and go out at sunrise on the dates of that place, as an
// independent solar position (the Astronomical Almanac's low-precision formulae) puts them.
#include <cmath>
#include <cstdio>
#include <string>

#include "launch_pad/indices.h"
#include "tests/support/test_world.h"

using namespace vk::host;
using vk::kPi;

namespace {

constexpr double kDeg = kPi / 180;
constexpr double kLatitude = 28.6083, kLongitude = -80.6041;  // degrees, east positive

// The Sun's geometric elevation (degrees) at the site on a UTC date (MJD), from the
// almanac's formulae (0.01 degrees between 1950 and 2050): mean longitude, mean anomaly and
// ecliptic longitude of the Sun, its right ascension and declination against the obliquity,
// and the hour angle from the mean sidereal time of the published formula. UT1 is taken as UTC.
double sun_elevation(double mjd) {
  const double n = mjd - 51544.5;
  const double mean_longitude = 280.460 + 0.9856474 * n;
  const double g = (357.528 + 0.9856003 * n) * kDeg;
  const double lambda = (mean_longitude + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * kDeg;
  const double eps = (23.439 - 0.0000004 * n) * kDeg;
  const double ra = std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda));
  const double dec = std::asin(std::sin(eps) * std::sin(lambda));
  const double gmst = (18.697374558 + 24.06570982441908 * n) * 15 * kDeg;
  const double hour_angle = gmst + kLongitude * kDeg - ra;
  const double lat = kLatitude * kDeg;
  return std::asin(std::sin(lat) * std::sin(dec) +
                   std::cos(lat) * std::cos(dec) * std::cos(hour_angle)) /
         kDeg;
}

// The first time after from (MJD) when the Sun crosses the horizon going down (sign -1) or
// up (+1): minute by minute, then halving the minute.
double crossing(double from, int sign) {
  const double minute = 1.0 / 1440;
  double a = from;
  while (!(sign * sun_elevation(a) < 0 && sign * sun_elevation(a + minute) >= 0)) a += minute;
  double b = a + minute;
  for (int i = 0; i < 30; ++i) {
    const double m = (a + b) / 2;
    (sign * sun_elevation(m) < 0 ? a : b) = m;
  }
  return (a + b) / 2;
}

class RealSite : public vk::test::WorldTest {};

}  // namespace

TEST_F(RealSite, FloodlightsSwitchAtSunsetAndSunriseAcrossTheYear) {
  // Local noon is near 17:22 UTC there; each case flies a day from 17:00 UTC in frames of
  // 10 s, so a switch is timed to within 5 s.
  struct Case {
    const char *date;
    double mjd;  // 17:00 UTC
  } cases[] = {
      {"2025-03-20", 60754 + 17 / 24.0},
      {"2025-06-21", 60847 + 17 / 24.0},
      {"2025-09-22", 60940 + 17 / 24.0},
      {"2025-12-21", 61030 + 17 / 24.0},
  };
  constexpr double kFrame = 10;
  double shortest = 1e9, longest = 0;
  std::printf("%-11s %-27s %-27s\n", "date", "sunset (UTC): lights on", "sunrise: lights off");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.date);
    landed_on_earth(c.mjd, "Pad:R_LPX4/lpx4b", kLongitude, kLatitude);
    const Vessel &pad = world().vessel("Pad");
    auto lit = [&] { return pad.lights[vk::launch_pad::kFirstFloodlight].active; };
    double on = -1, off = -1;
    world().step(kFrame);
    ASSERT_FALSE(lit()) << "lit in the early afternoon";
    while (off < 0 && world().sim_time() < 86400) {
      world().step(kFrame);
      // The structure switches in the frame's first step, on the Sun of the frame's start:
      // the crossing lay within the frame before.
      const double t = world().sim_time() - 1.5 * kFrame;
      if (on < 0 && lit()) on = t;
      if (on >= 0 && off < 0 && !lit()) off = t;
    }
    ASSERT_GE(on, 0) << "the floodlights never came on";
    ASSERT_GE(off, 0) << "the floodlights never went out";
    const double sunset = (crossing(c.mjd, -1) - c.mjd) * 86400;
    const double sunrise = (crossing(c.mjd + sunset / 86400, +1) - c.mjd) * 86400;
    EXPECT_NEAR(on, sunset, 120);
    EXPECT_NEAR(off, sunrise, 120);
    auto hm = [&](double t) {
      const double h = std::fmod(17 + t / 3600, 24);
      char s[16];
      std::snprintf(s, sizeof s, "%02d:%04.1f", static_cast<int>(h), (h - std::floor(h)) * 60);
      return std::string(s);
    };
    std::printf("%-11s %s  %s (%+4.0f s)      %s  %s (%+4.0f s)\n", c.date, hm(sunset).c_str(),
                hm(on).c_str(), on - sunset, hm(sunrise).c_str(), hm(off).c_str(), off - sunrise);
    shortest = std::fmin(shortest, sunrise - sunset);
    longest = std::fmax(longest, sunrise - sunset);
  }
  // The seasons: the night at the December solstice is some 3.5 hours longer than at June's.
  EXPECT_GT(longest - shortest, 3 * 3600.0);
}
