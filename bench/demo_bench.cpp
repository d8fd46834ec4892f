// The demo's speed: simulated seconds flown per second of processor time, for the whole demo
// as `vesselhost demo` flies it (timeline, missions' checks and summaries, no output folder)
// and for each mission on its own.
//
// Counters: sim_s (simulated seconds flown: each mission from its scenario's start to its
// script's last action) and times_real_time (sim_s over this thread's processor seconds; with
// --benchmark_repetitions, the _max row's is the least disturbed run's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "host/run/demo.h"
#include "host/run/mission.h"
#include "host/run/script.h"
#include "host/world/world.h"

using namespace vk::host;

namespace {

WorldOptions options() {
  WorldOptions o;
  o.roots = {VK_ROOT};
  return o;
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The simulated seconds a mission flies: from its scenario's start to its script's end.
double flown(const MissionEntry &m) {
  World world(options());
  world.load_scenario(m.scenario());
  ScriptRunner runner(read_script(world.find_file(std::filesystem::path("Scenarios") / m.script())),
                      [](const Event &) {});
  return runner.last_time() - world.sim_time();
}

void report(benchmark::State &state, double sim, double cpu) {
  state.counters["sim_s"] = sim;
  state.counters["times_real_time"] = sim * static_cast<double>(state.iterations()) / cpu;
}

void BM_Demo(benchmark::State &state) {
  double sim = 0;
  for (const MissionEntry &m : missions()) sim += flown(m);
  std::FILE *sink = std::fopen("/dev/null", "w");
  double cpu = 0;
  for (auto _ : state) {
    const double t0 = cpu_seconds();
    if (run_demo(sink, options()) != 0) state.SkipWithError("a mission did not reach its end");
    cpu += cpu_seconds() - t0;
  }
  std::fclose(sink);
  report(state, sim, cpu);
}

// One mission flown with its script, without the demo's timeline and checks.
void BM_Mission(benchmark::State &state, const MissionEntry *m) {
  const double sim = flown(*m);
  double cpu = 0;
  for (auto _ : state) {
    const double t0 = cpu_seconds();
    World world(options());
    ScriptRunner runner(
        read_script(world.find_file(std::filesystem::path("Scenarios") / m->script())),
        [](const Event &) {});
    world.load_scenario(m->scenario());
    fly_script(world, runner, runner.last_time(), 0.1);
    cpu += cpu_seconds() - t0;
  }
  report(state, sim, cpu);
}

// The least of repeated runs (--benchmark_repetitions): on a shared machine the run least
// disturbed by other work.
double least(const std::vector<double> &v) {
  return *std::min_element(v.begin(), v.end());
}
// The most: of times_real_time, the run least disturbed.
double most(const std::vector<double> &v) {
  return *std::max_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::RegisterBenchmark("Demo", BM_Demo)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", least)
      ->ComputeStatistics("max", most);
  for (const MissionEntry &m : missions())
    benchmark::RegisterBenchmark(("Mission/" + m.name).c_str(), BM_Mission, &m)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", least)
        ->ComputeStatistics("max", most);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
