// A vessel module driven by the input: the first byte picks the class among the modules of
// the installation; the text up to the first zero byte is its scenario block (module keys
// and the host's lines); every three bytes after it are a key event and a frame (scan code;
// down, left Shift, right Shift, Control and time acceleration bits; frame length). A HUD
// draw and a save end the run.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "host/validate/targets.h"

namespace {

const std::vector<std::string> &classes() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto &t : vk::validate::installed_targets(vk::fuzz::world_options().roots))
      if (!t.library.empty()) out.push_back(t.class_name);
    return out;
  }();
  return names;
}

constexpr std::size_t kMaxFrames = 200;
constexpr double kWarps[] = {1, 10, 100, 100000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || classes().empty()) return 0;
  const std::string &cls = classes()[data[0] % classes().size()];
  const std::uint8_t *end = data + size;
  const std::uint8_t *text_end = std::find(data + 1, end, 0);
  std::vector<std::string> lines;
  std::string line;
  for (const std::uint8_t *p = data + 1; p < text_end; ++p) {
    if (*p == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(*p);
    }
  }
  if (!line.empty()) lines.push_back(line);

  vk::host::World world(vk::fuzz::world_options());
  try {
    const vk::host::Vessel &v = world.add_vessel("Fuzzed", cls, lines);
    std::size_t frames = 0;
    for (const std::uint8_t *p = text_end + (text_end < end); p + 3 <= end && frames < kMaxFrames;
         p += 3, ++frames) {
      vk::host::KeyMods mods;
      mods.shift = p[1] & 2;
      mods.right_shift = p[1] & 4;
      mods.control = p[1] & 8;
      world.key_event(v, p[0], p[1] & 1, mods);
      world.set_time_acceleration(kWarps[(p[1] >> 4) & 3]);
      world.step(p[2] / 255.0);
    }
    world.draw_hud(v, 1280, 1024);
    world.draw_hud(v, 1, 1);
    (void)world.scenario_text();
  } catch (const vk::host::InputError &) {
  }
  return 0;
}
