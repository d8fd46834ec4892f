// The lift function is called at every aerodynamic evaluation: one call over angles across
// the whole table, after the first call has built it.
#include <benchmark/benchmark.h>

#include "frame/lift_table.h"

static void LiftCoefficient(benchmark::State &state) {
  double aoa = -3.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vk::lift_coefficient(aoa));
    aoa += 0.37;
    if (aoa > 3.5) aoa -= 7.0;
  }
}
BENCHMARK(LiftCoefficient);

BENCHMARK_MAIN();
