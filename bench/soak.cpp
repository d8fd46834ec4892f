// Soak: every vessel class with a module, created and destroyed by the thousand and flown for
// thousands of frames with their keys pressed. Fails (exit 1) on any diagnostic, or when the
// resident memory or the live heap grows after the warm-up rounds; the sanitizer build adds
// its leak check at exit. Figures go to standard output, one line per round.
//
//   soak [--rounds N] [--vessels-per-class N] [--frames N] [--warmup N]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "host/validate/targets.h"
#include "host/world/world.h"

#ifdef __SANITIZE_ADDRESS__
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
long long live_heap() {
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
}
#else
#include <malloc.h>
long long live_heap() {
  struct mallinfo2 mi = mallinfo2();
  return static_cast<long long>(mi.uordblks + mi.hblkhd);
}
#endif

namespace {

long long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

int option(int argc, char **argv, const char *name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = option(argc, argv, "--rounds", 20);
  const int per_class = option(argc, argv, "--vessels-per-class", 100);
  const int frames = option(argc, argv, "--frames", 100);
  const int warmup = option(argc, argv, "--warmup", 3);
  std::vector<vk::validate::Target> targets =
      vk::validate::installed_targets(vk::host::default_roots());
  if (targets.empty()) {
    std::fprintf(stderr, "soak: no vessel class with a module in the installation\n");
    return 1;
  }
  vk::host::WorldOptions options;
  vk::host::World world(options);
  std::mt19937_64 rng(1);
  const DWORD keys[] = {OAPI_KEY_G, OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_B, OAPI_KEY_V};
  long long created = 0, flown = 0, rss_after_warmup = 0, heap_after_warmup = 0;
  long long rss_peak = 0, heap_peak = 0;
  for (int round = 1; round <= rounds; ++round) {
    for (const auto &t : targets)
      for (int i = 0; i < per_class; ++i) {
        world.add_vessel(t.module + "-" + std::to_string(round) + "-" + std::to_string(i),
                         t.class_name);
        ++created;
      }
    for (int f = 0; f < frames; ++f) {
      std::vector<vk::host::Vessel *> all = world.vessels();
      for (int k = 0; k < 20; ++k) world.press_key(*all[rng() % all.size()], keys[rng() % 5]);
      world.set_time_acceleration(f % 50 == 49 ? 100 : 1);
      world.step(0.1);
      flown += static_cast<long long>(world.vessels().size());
    }
    for (vk::host::Vessel *v : world.vessels()) world.draw_hud(*v, 1280, 1024);
    (void)world.scenario_text();
    const std::size_t released = world.vessels().size() - targets.size() * per_class;
    created += static_cast<long long>(released);
    while (!world.vessels().empty()) world.remove_vessel(*world.vessels().back());
    const long long rss = resident_bytes(), heap = live_heap();
    std::printf(
        "round %2d: %lld vessels created (%zu released in this round), %lld vessel-frames, "
        "resident %.1f MB, live heap %.1f MB\n",
        round, created, released, flown, rss / 1048576.0, heap / 1048576.0);
    std::fflush(stdout);
    if (!world.diagnostics().empty()) {
      std::printf("soak: %zu diagnostics, the first: %s\n", world.diagnostics().size(),
                  world.diagnostics().front().text().c_str());
      return 1;
    }
    if (round == warmup) {
      rss_after_warmup = rss;
      heap_after_warmup = heap;
    } else if (round > warmup) {
      rss_peak = std::max(rss_peak, rss);
      heap_peak = std::max(heap_peak, heap);
    }
  }
  if (rounds <= warmup) return 0;
  const long long rss_growth = rss_peak - rss_after_warmup,
                  heap_growth = heap_peak - heap_after_warmup;
  std::printf("after warm-up: resident +%.2f MB at most, live heap +%.2f MB at most\n",
              rss_growth / 1048576.0, heap_growth / 1048576.0);
  // Flat: the heap back where it was after each round, and the resident memory within what
  // the allocator keeps for reuse.
  const bool flat = heap_growth < 256 * 1024 && rss_growth < 8 * 1048576;
  std::printf("soak: %s\n", flat ? "flat" : "GROWING");
  return flat ? 0 : 1;
}
