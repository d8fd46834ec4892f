/*
 * Makes random flights and malformed text lines for the checks, and plays the flights into a
 * world. Every draw comes from the caller's generator, so one seed with the same arguments gives
 * the same input; adding or reordering a draw changes all that follows. plan_frames only builds
 * data, which a caller may alter before handing each frame to play.
 */
#include "host/validate/random_input.h"

namespace vk::validate {

namespace {

// Gives 0 to n - 1, so pick(rng, 20) == 0 is a chance of one in 20. n must be positive, as the
// remainder by 0 is undefined.
int pick(std::mt19937_64 &rng, int n) {
  return static_cast<int>(rng() % static_cast<unsigned>(n));
}

// clang-format off
const char *const kNonFinite[] = {"nan", "-nan", "NaN", "inf", "-inf", "infinity", "1e400",
                                  "-1e400"};
const char *const kHostileValues[] = {
    "1e-400", "0", "-0", "-1", "1", "2", "3", "4", "255", "65536", "2147483647", "2147483648",
    "-2147483648", "-2147483649", "4294967296", "99999999999999999999", "-99999999999999999999",
    "0x7fffffff", "1.#INF", "abc", "", "0.5", "-0.5", "1e308", "-1e308", "1.0000001", "--1",
    "+", "."};
// clang-format on

std::string hostile_value(std::mt19937_64 &rng) {
  constexpr int n = sizeof kHostileValues / sizeof kHostileValues[0];
  if (pick(rng, 20) == 0) return std::string(10240, "9A-."[pick(rng, 4)]);
  // The 8 is the length of kNonFinite and must change with it.
  if (pick(rng, 5) < 2) return kNonFinite[pick(rng, 8)];
  return kHostileValues[pick(rng, n)];
}

std::string raw_bytes(std::mt19937_64 &rng) {
  // Lengths run from 1 to 80, and in one case of eight up to 10240.
  std::string s(static_cast<std::size_t>(1 + pick(rng, pick(rng, 8) == 0 ? 10240 : 80)), ' ');
  for (char &ch : s) {
    // Zero is left out and line ends become blanks, so the result stays a single line.
    ch = static_cast<char>(1 + pick(rng, 255));
    if (ch == '\n' || ch == '\r') ch = ' ';
  }
  return s;
}

}  // namespace

std::vector<FramePlan> plan_frames(std::mt19937_64 &rng, int frames,
                                   const std::vector<DWORD> &favoured, double max_warp) {
  static const double warps[] = {1, 1, 1, 10, 100, 1000, 10000, 100000};
  std::vector<FramePlan> plan(static_cast<std::size_t>(frames));
  for (FramePlan &f : plan) {
    if (pick(rng, 20) == 0) {
      // Draws again until the value fits, so max_warp must be at least 1, the smallest entry;
      // below that the loop would not end.
      double w;
      do w = warps[pick(rng, 8)];
      while (w > max_warp);
      f.warp = w;
    }
    if (pick(rng, 3) != 0) continue;
    KeyEvent k{};
    // Half the keys come from the favoured list. If it is empty, that half falls to the range 1 to
    // 0x58 instead.
    int choice = pick(rng, 10);
    if (choice < 5 && !favoured.empty())
      k.key = favoured[static_cast<std::size_t>(pick(rng, static_cast<int>(favoured.size())))];
    else
      k.key = static_cast<DWORD>(choice < 8 ? 1 + pick(rng, 0x58) : pick(rng, 256));
    k.down = pick(rng, 10) != 0;
    switch (pick(rng, 8)) {
      case 4:
        k.mods.shift = true;
        break;
      case 5:
        k.mods.right_shift = true;
        break;
      case 6:
        k.mods.control = true;
        break;
      case 7:
        k.mods.shift = k.mods.control = true;
        break;
      default:
        break;
    }
    f.keys.push_back(k);
  }
  return plan;
}

void play(host::World &world, const FramePlan &frame) {
  // A warp of 0 leaves the world's acceleration as it is, which check_time_acceleration relies on.
  if (frame.warp > 0) world.set_time_acceleration(frame.warp);
  std::vector<const host::Vessel *> vessels = world.vessels();
  if (!vessels.empty())
    for (const KeyEvent &k : frame.keys) world.key_event(*vessels.front(), k.key, k.down, k.mods);
  world.step(0.1);
}

std::vector<std::string> hostile_lines(std::mt19937_64 &rng, const std::vector<std::string> &keys) {
  std::vector<std::string> lines;
  const int count = 1 + pick(rng, 8);
  for (int i = 0; i < count; ++i) {
    int kind = pick(rng, 10);
    if (kind == 0) {
      lines.push_back(raw_bytes(rng));
      continue;
    }
    std::string key;
    if (kind == 1) {  // now and then one of the host's own lines, which it may refuse
      static const char *const host_keys[] = {"STATUS", "POS",  "HEADING", "RPOS",
                                              "RVEL",   "AROT", "VROT",    "PRPLEVEL"};
      key = host_keys[pick(rng, 8)];
    } else if (kind < 4 || keys.empty()) {
      key = std::string(1 + pick(rng, 12), 'A');
      for (char &ch : key) ch = static_cast<char>('A' + pick(rng, 26));
    } else {
      key = keys[static_cast<std::size_t>(pick(rng, static_cast<int>(keys.size())))];
      if (pick(rng, 4) == 0)  // keys match case-insensitively, and over their own length
        for (char &ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    std::string line = key;
    // Half the lines get three values: 1/3 + 2/3 * 1/4 = 1/2. The rest get none, one or two.
    const int values = pick(rng, 3) == 0 ? 3 : pick(rng, 4);
    for (int v = 0; v < values; ++v)  // often a plain state first, as the lines have
      line += " " + (v == 0 && pick(rng, 2) ? std::to_string(pick(rng, 5)) : hostile_value(rng));
    lines.push_back(line);
  }
  return lines;
}

}  // namespace vk::validate
