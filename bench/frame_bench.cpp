// Frames of a host world with motion: twenty vessels in orbit, burning, falling through the
// air and standing on pads, flown as the simulator flies them (journal off).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "frame/angles.h"
#include "host/world/world.h"

using namespace vk::host;

namespace {

std::unique_ptr<World> twenty_vessels(bool motion) {
  WorldOptions o;
  o.roots = {VK_ROOT, VK_FIXTURE_ROOT, VK_PHYSICS_ROOT};
  o.motion = motion;
  auto w = std::make_unique<World>(o);
  Body &earth = *w->find_body("Earth");
  for (int i = 0; i < 8; ++i) {  // in orbit, two of them burning
    const Vessel &v = w->add_vessel("Orbiter" + std::to_string(i), "Fixture/fixture_vessel");
    double r = 6.8e6 + 1e5 * i, speed = std::sqrt(earth.gm() / r), a = i * vk::kPi / 4;
    w->place_flying(v, earth, {r * std::cos(a), 0, r * std::sin(a)},
                    {-speed * std::sin(a), 0.2 * speed, speed * std::cos(a)});
    if (i < 2) v.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
  }
  for (int i = 0; i < 6; ++i) {  // falling through the air, two of them tumbling
    const Vessel &v = w->add_vessel("Drag" + std::to_string(i), "Physics/drag_body");
    double r = earth.radius + 20000 + 15000 * i;
    w->place_flying(v, earth, {0, r, 0}, {300.0 * i, -100, 0}, {0.1 * i, 0, 0},
                    {i < 2 ? 0.5 : 0, 1.0 * (i < 2), 0});
  }
  for (int i = 0; i < 4; ++i) {  // rockets on pads, one at full thrust
    const Vessel &v = w->add_vessel("Rocket" + std::to_string(i), "Rocket/plain_rocket");
    w->place_landed(v, earth, -1.4 + 0.01 * i, 0.5, vk::kPi / 2);
    if (i == 0) v.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
  }
  for (int i = 0; i < 2; ++i) {  // near a comet nucleus
    Body &nucleus = *w->find_body("Kerrin-A");
    const Vessel &v = w->add_vessel("Probe" + std::to_string(i), "Fixture/fixture_vessel");
    w->place_flying(v, nucleus, {5000.0 + 1000 * i, 0, 0}, {0, 0, 1});
  }
  return w;
}

void run_frames(benchmark::State &state, bool motion) {
  std::unique_ptr<World> world = twenty_vessels(motion);
  long frames = 0;
  for (auto _ : state) {
    world->step(0.1);
    if (++frames % 2000 == 0) {  // start again before the falling bodies have all landed
      state.PauseTiming();
      world.reset();
      world = twenty_vessels(motion);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());  // frames per second
  state.counters["vessels"] = static_cast<double>(world->vessels().size());
}

void BM_FrameOfTwentyVessels(benchmark::State &state) {
  run_frames(state, true);
}
void BM_FrameOfTwentyVesselsWithoutMotion(benchmark::State &state) {
  run_frames(state, false);
}

}  // namespace

BENCHMARK(BM_FrameOfTwentyVessels);
BENCHMARK(BM_FrameOfTwentyVesselsWithoutMotion);
BENCHMARK_MAIN();
