// Soak: every vessel class with a module (or the classes and module files named), created and
// destroyed by the thousand and flown for thousands of frames with their keys pressed. Fails
// (exit 1) on any diagnostic, or when the live heap, the mapped memory or the resident memory
// grows after the warm-up rounds; the sanitizer build adds its leak check at exit. Memory is
// measured after the allocator has handed back what is free; under AddressSanitizer, whose
// quarantine of freed blocks makes the resident figure no measure of the program's own
// memory, the resident memory is not judged. Figures go to standard output, one line per
// round.
//
//   soak [--rounds N] [--vessels-per-class N] [--frames N] [--warmup N] [CLASS|MODULE ...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "host/platform/platform.h"
#include "host/validate/targets.h"
#include "host/world/world.h"

#ifdef __has_feature
#if __has_feature(address_sanitizer)
#define VK_SOAK_ASAN 1
#endif
#endif
#ifdef __SANITIZE_ADDRESS__
#define VK_SOAK_ASAN 1
#endif

namespace {

#ifdef VK_SOAK_ASAN
constexpr bool kJudgeResident = false;
#else
constexpr bool kJudgeResident = true;
#endif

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
  const std::vector<std::filesystem::path> roots = vk::host::default_roots();
  vk::validate::ScratchRoot scratch;
  std::vector<vk::validate::Target> targets;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && argv[i][1] == '-') {
      ++i;  // an option and its value
      continue;
    }
    try {
      targets.push_back(vk::validate::resolve_target(argv[i], roots, scratch));
    } catch (const std::exception &e) {
      std::fprintf(stderr, "soak: %s\n", e.what());
      return 2;
    }
  }
  if (targets.empty()) targets = vk::validate::installed_targets(roots);
  if (targets.empty()) {
    std::fprintf(stderr, "soak: no vessel class with a module in the installation\n");
    return 1;
  }
  vk::host::WorldOptions options;
  options.roots = targets.front().roots;  // with the scratch root of a module file
  vk::host::World world(options);
  std::mt19937_64 rng(1);
  const DWORD keys[] = {OAPI_KEY_G, OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_B, OAPI_KEY_V};
  long long created = 0, flown = 0, rss_after_warmup = 0, heap_after_warmup = 0;
  long long rss_peak = 0, heap_peak = 0, mapped_after_warmup = 0, mapped_peak = 0;
  for (int round = 1; round <= rounds; ++round) {
    for (const auto &t : targets)
      for (int i = 0; i < per_class; ++i) {
        world.add_vessel(t.module + "-" + std::to_string(round) + "-" + std::to_string(i),
                         t.class_name);
        ++created;
      }
    for (int f = 0; f < frames; ++f) {
      std::vector<const vk::host::Vessel *> all = world.vessels();
      for (int k = 0; k < 20; ++k) world.press_key(*all[rng() % all.size()], keys[rng() % 5]);
      world.set_time_acceleration(f % 50 == 49 ? 100 : 1);
      world.step(0.1);
      flown += static_cast<long long>(world.vessels().size());
    }
    for (const vk::host::Vessel *v : world.vessels()) world.draw_hud(*v, 1280, 1024);
    (void)world.scenario_text();
    const std::size_t released = world.vessels().size() - targets.size() * per_class;
    created += static_cast<long long>(released);
    while (!world.vessels().empty()) world.remove_vessel(*world.vessels().back());
    vk::host::platform::release_free_memory();
    const long long rss = vk::host::platform::resident_bytes(),
                    heap = vk::host::platform::heap_bytes(),
                    mapped = vk::host::platform::mapped_bytes();
    std::printf(
        "round %2d: %lld vessels created (%zu released in this round), %lld vessel-frames, "
        "resident %.1f MB, live heap %.1f MB, mapped %.1f MB\n",
        round, created, released, flown, rss / 1048576.0, heap / 1048576.0, mapped / 1048576.0);
    std::fflush(stdout);
    if (!world.diagnostics().empty()) {
      std::printf("soak: %zu diagnostics, the first: %s\n", world.diagnostics().size(),
                  world.diagnostics().front().text().c_str());
      return 1;
    }
    if (round == warmup) {
      rss_after_warmup = rss;
      heap_after_warmup = heap;
      mapped_after_warmup = mapped;
    } else if (round > warmup) {
      rss_peak = std::max(rss_peak, rss);
      heap_peak = std::max(heap_peak, heap);
      mapped_peak = std::max(mapped_peak, mapped);
    }
  }
  if (rounds <= warmup) return 0;
  const long long rss_growth = rss_peak - rss_after_warmup,
                  heap_growth = heap_peak - heap_after_warmup,
                  mapped_growth = mapped_peak - mapped_after_warmup;
  std::printf(
      "after warm-up: resident +%.2f MB at most, live heap +%.2f MB at most, mapped +%.2f MB at "
      "most\n",
      rss_growth / 1048576.0, heap_growth / 1048576.0, mapped_growth / 1048576.0);
  // Flat: the heap back where it was after each round, and the resident memory within what
  // the allocator keeps for reuse.
  const bool heap_flat = heap_growth < 256 * 1024, mapped_flat = mapped_growth < 8 * 1048576,
             rss_flat = !kJudgeResident || rss_growth < 8 * 1048576;
  const bool flat = heap_flat && mapped_flat && rss_flat;
  std::printf("soak: %s (judged by the live heap, the mapped memory%s)\n",
              flat ? "flat" : "GROWING",
              kJudgeResident ? " and the resident memory"
                             : "; not the resident memory, which holds the sanitizer's quarantine");
  return flat ? 0 : 1;
}
