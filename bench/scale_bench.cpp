// The host at scale: worlds of 100 to 100000 vessels of the ten classes, flown frame by frame
// with the journal off, beside the physical limit: a plain structure-of-arrays loop that
// propagates as many point masses under the same bodies with RK4.
//
// Each world holds 20 launch structures (half of each class, 12.7 km apart, a rocket beside
// each; fewer in a world of 100), and the other vessels spread evenly over the other eight
// classes: spacecraft in orbits of 20000 to 40000 km about the Earth with their dishes
// deployed and tracking, comet jets on their nuclei. World/alone is the same without the
// rockets: each structure's scan of every vessel then finds none near it.
//
// Counters (times are this thread's processor time): us_per_vessel_frame (and
// wall_us_per_vessel_frame, the wall clock, for the flight shared out over threads), frames_per_s,
// allocs_per_frame (heap allocations counted by this program's operator new while frames run),
// heap_kb_per_vessel (heap in use with the world built, less before), rss_kb_per_vessel (resident
// memory, the same way; only the first world of a process sees it whole, since freed memory stays
// with the process), build_us_per_vessel and destroy_us_per_vessel, and times_limit: the
// processor time per vessel-frame over the limit loop's per point mass and step, the loop run
// for 10000 masses right after the world's frames, so that both see the same machine.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/world/world.h"

using namespace vk::host;

// ---------------------------------------------------------------- counting allocator

namespace {
long allocations = 0;
}

void *operator new(std::size_t n) {
  ++allocations;
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t n) {
  return operator new(n);
}
void *operator new(std::size_t n, std::align_val_t a) {
  ++allocations;
  std::size_t align = static_cast<std::size_t>(a);
  if (void *p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t n, std::align_val_t a) {
  return operator new(n, a);
}
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete[](void *p) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void *p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// This thread's processor time: on a machine shared with other work the wall clock also
// counts the time the thread waited for a core.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double heap_in_use() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

double resident() {
  long pages = 0, rss = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
    std::fclose(f);
  }
  return static_cast<double>(rss) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::string vec(double x, double y, double z) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f", x, y, z);
  return buf;
}

// A deterministic spread of values in [0, 1).
double spread(int i, int salt) {
  unsigned h = static_cast<unsigned>(i) * 2654435761u + static_cast<unsigned>(salt) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return (h & 0xFFFFFF) / double(0x1000000);
}

// The lines of a spacecraft in a circular orbit of 20000 to 40000 km about the Earth.
std::vector<std::string> orbit_lines(int i, double earth_gm) {
  double r = 2.0e7 + 2.0e7 * spread(i, 1);
  double a = 2 * kPi * spread(i, 2), tilt = 0.5 * (spread(i, 3) - 0.5);
  double speed = std::sqrt(earth_gm / r);
  double ct = std::cos(tilt), st = std::sin(tilt);
  return {"STATUS Orbiting Earth",
          "RPOS " + vec(r * std::cos(a) * ct, r * st, r * std::sin(a) * ct),
          "RVEL " + vec(-speed * std::sin(a), 0, speed * std::cos(a)),
          "AROT " + vec(0, 360 * spread(i, 4), 0), "VROT 0 0 0"};
}

std::vector<std::string> plus(std::vector<std::string> a, std::vector<std::string> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Spacecraft {
  const char *class_name;
  std::vector<std::string> lines;  // besides the orbit; empty for a jet on its nucleus
  const char *nucleus = nullptr;
};

const std::vector<Spacecraft> &others() {
  static const std::vector<Spacecraft> list = {
      {"Tavrin/tavrin_b", {"PRPLEVEL 0:1", "PLD 1", "SLP 1 1.0000 0", "ANT 1 1.0000"}},
      {"Tavrin/tavrin_a", {"PRPLEVEL 0:1", "SLP 1 1.0000 0", "ANT 1 1.0000"}},
      {"Velkor/VELKOR", {"PRPLEVEL 0:1", "CONFIGURATION 1", "SOLP 1 1.0000"}},
      {"Velkor/Velkor-SRC", {}},
      {"Hoskar/HK_Bus", {"PRPLEVEL 0:1", "CONFIGURATION 1", "ANT 1 1.0000 0", "SOLP 1 1.0000"}},
      {"Hoskar/HK_Impactor", {}},
      {"Kerrin/kerrin_b", {}, "Kerrin-B"},
      {"Kerrin/kerrin_a", {}, "Kerrin-A"},
  };
  return list;
}

int pads_in(int n) {
  return std::min(20, n / 10);
}

// Builds the world of n vessels described above; rockets: one beside each structure.
void populate(World &w, int n, bool rockets) {
  const double earth_gm = w.find_body("Earth")->gm();
  const int pads = pads_in(n);
  // 12.7 km apart along the parallel of 10 degrees north.
  const double step_deg = 12700 / (6371000 * std::cos(10 * kPi / 180)) * 180 / kPi;
  for (int p = 0; p < pads; ++p) {
    char pos[96];
    double lon = -105 + p * step_deg;
    std::snprintf(pos, sizeof pos, "POS %.9f 10", lon);
    std::string id = std::to_string(p);
    w.add_vessel("Pad" + id, p % 2 ? "R_LPX4/lpx4a" : "R_LPX4/lpx4b",
                 {"STATUS Landed Earth", pos, "HEADING 0", "PRPLEVEL 0:1"});
    if (!rockets) continue;
    std::snprintf(pos, sizeof pos, "POS %.9f 10", lon + 0.00009132);
    w.add_vessel("Rocket" + id, "Rocket/plain_rocket",
                 {"STATUS Landed Earth", pos, "HEADING 0", "PRPLEVEL 0:1"});
  }
  for (int i = 0; i < n - (rockets ? 2 : 1) * pads; ++i) {
    const Spacecraft &s = others()[static_cast<std::size_t>(i) % others().size()];
    std::string name = "V" + std::to_string(i);
    if (s.nucleus) {
      char pos[96];
      std::snprintf(pos, sizeof pos, "POS %.6f %.6f", 360 * spread(i, 5) - 180,
                    60 * spread(i, 6) - 30);
      w.add_vessel(name, s.class_name,
                   {std::string("STATUS Landed ") + s.nucleus, pos, "HEADING 0", "PRPLEVEL 0:1"});
    } else {
      w.add_vessel(name, s.class_name, plus(orbit_lines(i, earth_gm), s.lines));
    }
  }
}

WorldOptions options(bool motion, int threads = 1) {
  WorldOptions o;
  o.roots = {VK_ROOT};
  o.motion = motion;
  o.journal = false;
  o.physics_threads = threads;
  return o;
}

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- the physical limit

// n point masses in structure-of-arrays form under the bodies of a world (fixed during a
// step), in circular orbits about the Earth as the spacecraft of the worlds above.
class PointMasses {
 public:
  PointMasses(const World &world, std::size_t n) : x_(n), y_(n), z_(n), vx_(n), vy_(n), vz_(n) {
    for (Body *b : world.bodies()) bodies_.push_back({b->pos.x, b->pos.y, b->pos.z, b->gm()});
    const Attractor earth = bodies_[1];
    for (std::size_t i = 0; i < n; ++i) {
      double r = 2.0e7 + 2.0e7 * spread(static_cast<int>(i), 1);
      double a = 2 * kPi * spread(static_cast<int>(i), 2), speed = std::sqrt(earth.gm / r);
      x_[i] = earth.x + r * std::cos(a);
      y_[i] = earth.y;
      z_[i] = earth.z + r * std::sin(a);
      vx_[i] = -speed * std::sin(a);
      vy_[i] = 0;
      vz_[i] = speed * std::cos(a);
    }
  }

  // One RK4 step of h for every mass.
  void step(double h) {
    for (std::size_t i = 0; i < x_.size(); ++i) {
      double ax1, ay1, az1, ax2, ay2, az2, ax3, ay3, az3, ax4, ay4, az4;
      double px = x_[i], py = y_[i], pz = z_[i], ux = vx_[i], uy = vy_[i], uz = vz_[i];
      accel(px, py, pz, ax1, ay1, az1);
      double ux2 = ux + ax1 * h / 2, uy2 = uy + ay1 * h / 2, uz2 = uz + az1 * h / 2;
      accel(px + ux * h / 2, py + uy * h / 2, pz + uz * h / 2, ax2, ay2, az2);
      double ux3 = ux + ax2 * h / 2, uy3 = uy + ay2 * h / 2, uz3 = uz + az2 * h / 2;
      accel(px + ux2 * h / 2, py + uy2 * h / 2, pz + uz2 * h / 2, ax3, ay3, az3);
      double ux4 = ux + ax3 * h, uy4 = uy + ay3 * h, uz4 = uz + az3 * h;
      accel(px + ux3 * h, py + uy3 * h, pz + uz3 * h, ax4, ay4, az4);
      x_[i] = px + (ux + 2 * ux2 + 2 * ux3 + ux4) * h / 6;
      y_[i] = py + (uy + 2 * uy2 + 2 * uy3 + uy4) * h / 6;
      z_[i] = pz + (uz + 2 * uz2 + 2 * uz3 + uz4) * h / 6;
      vx_[i] = ux + (ax1 + 2 * ax2 + 2 * ax3 + ax4) * h / 6;
      vy_[i] = uy + (ay1 + 2 * ay2 + 2 * ay3 + ay4) * h / 6;
      vz_[i] = uz + (az1 + 2 * az2 + 2 * az3 + az4) * h / 6;
    }
    benchmark::DoNotOptimize(x_.data());
    benchmark::ClobberMemory();
  }

 private:
  struct Attractor {
    double x, y, z, gm;
  };
  void accel(double px, double py, double pz, double &ax, double &ay, double &az) const {
    ax = ay = az = 0;
    for (const Attractor &b : bodies_) {
      double dx = b.x - px, dy = b.y - py, dz = b.z - pz;
      double d2 = dx * dx + dy * dy + dz * dz;
      double k = b.gm / (d2 * std::sqrt(d2));
      ax += dx * k;
      ay += dy * k;
      az += dz * k;
    }
  }
  std::vector<Attractor> bodies_;
  std::vector<double> x_, y_, z_, vx_, vy_, vz_;
};

// The limit loop's processor time per mass and step, in ns: 10000 masses, the least of five
// runs of 20 steps.
double limit_ns_per_step(const World &world) {
  constexpr std::size_t kMasses = 10000;
  PointMasses masses(world, kMasses);
  masses.step(0.1);
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    const double t0 = cpu_seconds();
    for (int i = 0; i < 20; ++i) masses.step(0.1);
    best = std::min(best, (cpu_seconds() - t0) / 20 / kMasses * 1e9);
  }
  return best;
}

void BM_World(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const bool motion = state.range(1) != 0;
  const int threads = static_cast<int>(state.range(2));
  const bool rockets = state.range(3) != 0;
  double heap0 = heap_in_use(), rss0 = resident();
  double t0 = cpu_seconds();
  auto world = std::make_unique<World>(options(motion, threads));
  populate(*world, n, rockets);
  double build = cpu_seconds() - t0;
  double heap = heap_in_use() - heap0, rss = resident() - rss0;
  world->step(0.1);  // the first frame settles the jets and the dishes
  if (!world->diagnostics().empty()) state.SkipWithError(world->diagnostics()[0].text().c_str());

  long allocs0 = allocations;
  t0 = cpu_seconds();
  const double w0 = wall_seconds();
  for (auto _ : state) world->step(0.1);
  double flying = cpu_seconds() - t0, flying_wall = wall_seconds() - w0;
  double frames = static_cast<double>(state.iterations());
  double allocs = static_cast<double>(allocations - allocs0) / frames;
  if (static_cast<int>(world->vessels().size()) != n)
    state.SkipWithError("the world lost or gained vessels");
  const double limit_ns = limit_ns_per_step(*world);

  t0 = cpu_seconds();
  world.reset();
  double destroy = cpu_seconds() - t0;

  state.counters["us_per_vessel_frame"] = flying / frames / n * 1e6;
  // With threads the world's thread waits for the others: the wall clock tells the gain.
  state.counters["wall_us_per_vessel_frame"] = flying_wall / frames / n * 1e6;
  state.counters["times_limit"] = flying / frames / n * 1e9 / limit_ns;
  state.counters["frames_per_s"] = frames / flying;
  state.counters["allocs_per_frame"] = allocs;
  state.counters["heap_kb_per_vessel"] = heap / n / 1024;
  state.counters["rss_kb_per_vessel"] = rss / n / 1024;
  state.counters["build_us_per_vessel"] = build / n * 1e6;
  state.counters["destroy_us_per_vessel"] = destroy / n * 1e6;
}

// The limit loop on its own, one step of 0.1 s per iteration.
void BM_PointMassesRK4(benchmark::State &state) {
  World world(options(true));
  PointMasses masses(world, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) masses.step(0.1);
  state.counters["ns_per_vessel_step"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The least of repeated runs (--benchmark_repetitions): on a shared machine the run least
// disturbed by other work.
double least(const std::vector<double> &v) {
  return *std::min_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char **argv) {
  // Frames per world: enough for a steady figure without making the largest worlds slow.
  const struct {
    int vessels, frames;
  } sizes[] = {{100, 3000}, {1000, 400}, {10000, 100}, {100000, 5}};
  for (int motion : {1, 0})
    for (auto s : sizes)
      benchmark::RegisterBenchmark(motion ? "World/motion" : "World/still", BM_World)
          ->ArgNames({"vessels", "motion", "threads", "rockets"})
          ->Args({s.vessels, motion, 1, 1})
          ->Iterations(s.frames)
          ->Unit(benchmark::kMillisecond)
          ->ComputeStatistics("min", least);
  // The structures with nothing beside them.
  for (int motion : {1, 0})
    benchmark::RegisterBenchmark("World/alone", BM_World)
        ->ArgNames({"vessels", "motion", "threads", "rockets"})
        ->Args({10000, motion, 1, 0})
        ->Iterations(100)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", least);
  // The flight shared out over threads (0: one per processor); compare the wall counter.
  for (auto s : sizes)
    if (s.vessels >= 10000)
      for (int threads : {2, 4, 0})
        benchmark::RegisterBenchmark("World/threads", BM_World)
            ->ArgNames({"vessels", "motion", "threads", "rockets"})
            ->Args({s.vessels, 1, threads, 1})
            ->Iterations(s.frames)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", least);
  benchmark::RegisterBenchmark("PointMassesRK4", BM_PointMassesRK4)
      ->ArgNames({"vessels"})
      ->Arg(10000)
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", least);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
