// A table atmosphere's density looked up at altitudes spread over the table, for tables of
// 10 to a million rows: the look-up is a bisection, so a long table costs a few more steps.
#include <benchmark/benchmark.h>

#include <cmath>

#include "host/physics/atmosphere.h"

static void TableDensity(benchmark::State &state) {
  using vk::host::Atmosphere;
  const auto rows = static_cast<std::size_t>(state.range(0));
  Atmosphere air{Atmosphere::Model::Table, {}};
  for (std::size_t i = 0; i < rows; ++i)
    air.table.push_back({100000.0 * i / (rows - 1), 1.225 * std::exp(-7.0 * i / (rows - 1))});
  double altitude = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(air.density(altitude));
    altitude += 3711.3;
    if (altitude > 100000) altitude -= 100000;
  }
}
BENCHMARK(TableDensity)->Arg(10)->Arg(1000)->Arg(1000000);

BENCHMARK_MAIN();
