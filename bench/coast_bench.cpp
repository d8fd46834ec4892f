// Vessels that only coast, one step each: flown one by one (fly), or in lanes of the
// vessels about the same body (CoastLanes), with the decision that picks them (plain_coast)
// on its own. 10,000 vessels in orbits of 7,000 to 42,000 km about an oblate Earth, under a
// Sun, a Moon and two small nuclei, all moving; a new step of 1 s each iteration, so that the
// lanes take their tables of the bodies anew as a frame does. Counter: ns_per_vessel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "host/physics/coast.h"
#include "host/physics/flight.h"

using namespace vk::host;

namespace {

constexpr std::size_t kVessels = 10000;
constexpr double kStep = 1;

struct Scene {
  Bodies bodies;
  std::vector<FlightInput> vessels;

  Scene() {
    auto add = [&](double mass, double radius, VECTOR3 pos, VECTOR3 vel, Body *parent) {
      bodies.push_back(std::make_unique<Body>());
      Body &b = *bodies.back();
      b.mass = mass, b.radius = radius, b.pos = pos, b.vel = vel, b.parent = parent;
      if (parent) set_circular_orbit(b, *parent);
      return &b;
    };
    Body *sun = add(1.98847e30, 6.957e8, {0, 0, 0}, {0, 0, 0}, nullptr);
    Body *earth = add(5.9722e24, 6371000, {1.495978707e11, 0, 0}, {0, 0, 29785.14}, sun);
    earth->j2 = 1.08263e-3;
    earth->j2_radius = 6378137;
    add(7.342e22, 1737400, earth->pos + VECTOR3{0, 0, 3.844e8}, earth->vel + VECTOR3{1022, 0, 0},
        earth);
    add(3.0e12, 2200, {0, 0, 2.3e11}, {-24021.41, 0, 0}, sun);
    add(1.0e13, 5000, {2.0e11, 0, 0}, {0, 0, 25760}, sun);
    for (std::size_t i = 0; i < kVessels; ++i) {
      const double f = static_cast<double>(i) / kVessels, r = 7.0e6 + 3.5e7 * f;
      const double a = 2 * vk::kPi * std::fmod(f * 977, 1), speed = std::sqrt(earth->gm() / r);
      FlightInput in;
      in.ref = 1;
      in.state.rpos = {r * std::cos(a), 0.1 * r * std::sin(a), r * std::sin(a)};
      in.state.rvel = {-speed * std::sin(a), 0, speed * std::cos(a)};
      in.burn = {{0, 0, 0}, {0, 0, 0}, 1000, 1000};
      vessels.push_back(in);
    }
  }
  Ephemeris ephemeris() const { return {bodies, 60000, true}; }
};

void per_vessel(benchmark::State &state) {
  state.counters["ns_per_vessel"] = benchmark::Counter(
      kVessels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Coast_OneByOne(benchmark::State &state) {
  Scene scene;
  FrameBodies frame;
  double t = 0;
  for (auto _ : state) {
    frame.begin(scene.ephemeris(), t += kStep, kStep);
    for (const FlightInput &in : scene.vessels) benchmark::DoNotOptimize(fly(in, frame));
  }
  per_vessel(state);
}
BENCHMARK(Coast_OneByOne);

void Coast_Lanes(benchmark::State &state) {
  Scene scene;
  FrameBodies frame;
  CoastLanes lanes;
  double t = 0;
  for (auto _ : state) {
    frame.begin(scene.ephemeris(), t += kStep, kStep);
    lanes.begin(1);
    for (std::size_t i = 0; i < kVessels; i += CoastLanes::kLanes) {
      const std::size_t end = std::min(kVessels, i + CoastLanes::kLanes);
      for (std::size_t k = i; k < end; ++k) lanes.add(scene.vessels[k], k);
      lanes.step(frame);
      for (std::size_t j = 0; j < lanes.size(); ++j)
        benchmark::DoNotOptimize(coasted(lanes.input(j), lanes.rpos(j), lanes.rvel(j)));
      lanes.clear();
    }
  }
  per_vessel(state);
}
BENCHMARK(Coast_Lanes);

void Coast_Decision(benchmark::State &state) {
  Scene scene;
  FrameBodies frame;
  double t = 0;
  for (auto _ : state) {
    frame.begin(scene.ephemeris(), t += kStep, kStep);
    for (const FlightInput &in : scene.vessels) benchmark::DoNotOptimize(plain_coast(in, frame));
  }
  per_vessel(state);
}
BENCHMARK(Coast_Decision);

}  // namespace

BENCHMARK_MAIN();
