// The Earth's air against the tables of the 1976 standard atmosphere, and the models a body
// can have.
#include <gtest/gtest.h>

#include <cmath>

#include "host/physics/atmosphere.h"

using vk::host::standard_density;

TEST(StandardAtmosphere, DensityMatchesTheStandardTables) {
  struct Case {
    double altitude, density, tolerance;  // m, kg/m^3, fraction
  } cases[] = {
      {0, 1.2250, 1e-4},        {1000, 1.1117, 1e-3},     {5000, 0.73643, 1e-3},
      {10000, 0.41351, 1e-3},   {15000, 0.19476, 1e-3},   {20000, 0.088910, 1e-3},
      {30000, 0.018410, 1e-3},  {40000, 3.9957e-3, 1e-3}, {50000, 1.0269e-3, 1e-3},
      {60000, 3.0968e-4, 1e-3}, {70000, 8.2829e-5, 1e-3}, {80000, 1.8458e-5, 1e-3},
      {86000, 6.958e-6, 2e-3},  {95000, 1.393e-6, 1e-2},  {100000, 5.604e-7, 1e-3},
      {120000, 2.222e-8, 1e-3},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(standard_density(c.altitude), c.density, c.density * c.tolerance)
        << "at " << c.altitude << " m";
}

TEST(StandardAtmosphere, DensityFallsSteadilyToNothingAboveTheTop) {
  double last = standard_density(-500);
  for (double h = 0; h <= vk::host::kAtmosphereTop; h += 250) {
    double rho = standard_density(h);
    ASSERT_GT(rho, 0) << h;
    ASSERT_LT(rho, last) << h;
    // No step where the layers hand over to the upper table.
    ASSERT_GT(rho, last * 0.9) << h;
    last = rho;
  }
  EXPECT_EQ(standard_density(vk::host::kAtmosphereTop + 1), 0);
  EXPECT_EQ(standard_density(7e6), 0);
}

TEST(BodyAtmosphere, EachModelGivesItsDensity) {
  using vk::host::Atmosphere;
  Atmosphere none, standard{Atmosphere::Model::Standard, {}};
  Atmosphere table{Atmosphere::Model::Table, {{0, 1.0}, {1000, 0.1}, {3000, 0.001}}};
  struct Case {
    double altitude, none, table;  // m, kg/m^3
  } cases[] = {
      {0, 0, 1.0},          {500, 0, std::sqrt(0.1)},  // exponential between points
      {1000, 0, 0.1},       {2000, 0, 0.01},
      {3000, 0, 0.001},     {3000.5, 0, 0},  // no air above the last point
      {-1000, 0, 10.0},                      // the lowest segment continues below it
      {std::nan(""), 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(none.density(c.altitude), c.none) << c.altitude;
    EXPECT_NEAR(table.density(c.altitude), c.table, 1e-12 * c.table) << c.altitude;
    double s = standard_density(c.altitude);
    EXPECT_TRUE(standard.density(c.altitude) == s || (std::isnan(c.altitude) && s == 0));
  }
}

// Neighbouring densities whose ratio no double holds still give the exponential between them,
// and a table of a million rows finds each segment.
TEST(BodyAtmosphere, TableDensityHoldsForAnyDensitiesAndLength) {
  using vk::host::Atmosphere;
  Atmosphere steep{Atmosphere::Model::Table, {{0, 1e300}, {1000, 1e-300}, {2000, 1e-10}}};
  struct Case {
    double altitude, density;
  } cases[] = {{0, 1e300}, {500, 1.0}, {250, 1e150}, {1000, 1e-300}, {1500, 1e-155}};
  for (const Case &c : cases)
    EXPECT_NEAR(steep.density(c.altitude), c.density, 1e-9 * c.density) << c.altitude;
  Atmosphere rising{Atmosphere::Model::Table, {{0, 1e-300}, {1000, 1e300}}};
  EXPECT_NEAR(rising.density(500), 1.0, 1e-9);

  Atmosphere long_table{Atmosphere::Model::Table, {}};
  const int rows = 1000000;
  for (int i = 0; i < rows; ++i) long_table.table.push_back({1.0 * i, std::exp(-1e-5 * i)});
  for (double h : {-10.0, 0.0, 0.5, 1.0, 123456.25, 999998.5, 999999.0})
    EXPECT_NEAR(long_table.density(h), std::exp(-1e-5 * h), 1e-12) << h;
  EXPECT_EQ(long_table.density(999999.5), 0);
}
