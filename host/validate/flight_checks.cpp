// The checks of a vessel in flight: its HUD, frames of length 0, time acceleration, and keys
// with Shift held.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <sstream>

#include "host/validate/checks.h"
#include "host/validate/random_input.h"

namespace vk::validate {

using host::Vessel;
using host::World;

namespace {

// A word of HUD text that shows a number gone wrong.
bool shows_invalid_number(const std::string &text) {
  // Whitespace cuts the text into words, and each word is judged on its own.
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    std::string lower;
    for (char ch : w) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    while (!lower.empty() && (lower[0] == '-' || lower[0] == '+')) lower.erase(0, 1);
    // Signs are gone by now, so "-NaN" arrives as "nan". That one matches as a prefix, which takes
    // in forms such as "nan(ind)"; the infinities must match as whole words, or a label such as
    // "info" would fail the check.
    if (lower.rfind("nan", 0) == 0 || lower == "inf" || lower == "infinity") return true;
  }
  return false;
}

// How far past 0 or 1 an animation may stand: a tracking dish that turns the short way round
// passes the seam by less than a turn; a mechanism that runs away with a long step goes far
// beyond.
constexpr double kSeamAllowance = 1;

struct Size {
  int w, h;
};

std::string size_text(Size s) {
  return std::to_string(s.w) + "x" + std::to_string(s.h);
}

// What a frame may change, as text: the scenario, the animations, thruster levels, meshes
// shown and lights.
std::string world_state(World &world) {
  // Each vessel adds one line that opens with its name, so a difference reported by
  // first_changed_line tells whose it is. Two states count as equal when their texts are equal,
  // that is, to the digits host::number writes.
  std::string out = world.scenario_text();
  for (const Vessel *v : world.vessels()) {
    out += v->name + ":";
    for (const host::Animation &a : v->animations) out += " a" + host::number(a.state);
    for (const host::Thruster &t : v->thrusters) out += " t" + host::number(t.level);
    for (const host::Mesh &m : v->meshes)
      out += " m" + std::to_string(m.visibility) + (m.deleted ? "d" : "");
    for (const host::SpotLight &l : v->lights) out += l.active ? " on" : " off";
    out += "\n";
  }
  return out;
}

// Walks both texts line by line and describes the first pair that differs; an empty result means
// no change. If the first text has one line more, that line is reported as having become
// "(nothing)".
std::string first_changed_line(const std::string &a, const std::string &b) {
  std::istringstream ia(a), ib(b);
  std::string la, lb;
  while (true) {
    bool ga = static_cast<bool>(std::getline(ia, la)), gb = static_cast<bool>(std::getline(ib, lb));
    if (!ga && !gb) return "";
    // A getline on a stream already at its end leaves the old line in the string, so the
    // placeholder has to overwrite it before the comparison.
    if (!ga) la = "(nothing)";
    if (!gb) lb = "(nothing)";
    if (la != lb) return "\"" + la + "\" became \"" + lb + "\"";
  }
}

}  // namespace

// For each seed, flies a vessel for 20 random frames and then draws its HUD at every size. An
// invalid number fails at any size; a row that starts off the screen fails from 320x200 upwards
// and is just noted below that.
static Outcome check_hud(Context &c) {
  const std::vector<DWORD> keys = consumed_keys(c);
  std::vector<Size> sizes = {{1, 1},       {2, 2},       {16, 9},      {640, 480},   {800, 600},
                             {1024, 768},  {1280, 1024}, {1920, 1080}, {2560, 1080}, {3840, 2160},
                             {7680, 4320}, {4320, 7680}, {1, 4320},    {7680, 1},    {3, 1000},
                             {1000, 3},    {1024, 1},    {1, 768}};
  Outcome o;
  std::size_t rows = 0;
  std::vector<std::string> tiny;
  for (std::uint64_t seed : c.seeds()) {
    c.announce(seed);
    std::mt19937_64 rng(seed);
    std::vector<Size> these = sizes;
    std::uniform_real_distribution<double> side(0, 1);
    // The exponent is uniform, so small sizes come up about as often as large ones: an exponent of
    // 0.5 gives a width of 1 + 87 = 88 or a height of 1 + 65 = 66. These draws come before those
    // of the flight, so a change in their number also changes the flight a seed stands for.
    for (int i = 0; i < 4; ++i)
      these.push_back({1 + static_cast<int>(std::pow(7680, side(rng))),
                       1 + static_cast<int>(std::pow(4320, side(rng)))});
    auto world = make_world(c);
    const Vessel &v = world->add_vessel(kSubject, c.target.class_name);
    for (const FramePlan &p : plan_frames(rng, 20, keys)) play(*world, p);
    for (Size s : these) {
      std::vector<host::HudText> texts = world->draw_hud(v, s.w, s.h);
      rows += texts.size();
      // Screens a display may have: every row must start on them.
      bool screen = s.w >= 320 && s.h >= 200;
      for (const host::HudText &t : texts) {
        if (shows_invalid_number(t.text))
          return Outcome::failed("HUD row \"" + t.text + "\" at " + size_text(s) + " (seed " +
                                     std::to_string(seed) + ") shows an invalid number",
                                 "guard the values the HUD shows against empty tanks and zero "
                                 "masses");
        // The far edges are outside: on 640x480 a row at y 479 is inside, one at y 480 is not. The
        // start of the row is tested, not its extent.
        bool inside = t.x >= 0 && t.y >= 0 && t.x < s.w && t.y < s.h;
        if (inside) continue;
        if (screen)
          return Outcome::failed("HUD row \"" + t.text + "\" drawn at (" + std::to_string(t.x) +
                                     ", " + std::to_string(t.y) + "), outside the " + size_text(s) +
                                     " screen",
                                 "place the rows from the HUD's width and height");
        std::string where = size_text(s);
        if (std::find(tiny.begin(), tiny.end(), where) == tiny.end()) tiny.push_back(where);
      }
    }
    if (Outcome d =
            fail_on_diagnostics(*world, "drawing the HUD (seed " + std::to_string(seed) + ")");
        d.status != Status::Passed)
      return d;
  }
  // The count runs over all seeds and sizes, so a single row anywhere suppresses the note.
  if (rows == 0) o.notes.push_back("the class draws no HUD rows");
  if (!tiny.empty()) {
    std::string list;
    for (const std::string &t : tiny) list += (list.empty() ? "" : ", ") + t;
    o.notes.push_back("rows outside the screen at the degenerate sizes " + list +
                      " (reported, not failed)");
  }
  return o;
}

static Outcome check_zero_step(Context &c) {
  const std::vector<DWORD> keys = consumed_keys(c);
  for (std::uint64_t seed : c.seeds()) {
    c.announce(seed);
    std::mt19937_64 rng(seed);
    auto world = make_world(c);
    world->add_vessel(kSubject, c.target.class_name);
    // The random flight comes first so that mechanisms and thrusters can be caught in motion when
    // the frame length drops to 0. At strictness 3 it lasts 30 frames.
    for (const FramePlan &p : plan_frames(rng, 10 * c.settings.strictness, keys)) play(*world, p);
    for (double warp : {1.0, 100.0}) {
      world->set_time_acceleration(warp);
      // The first frame of length 0 may still act on the time the last real frame passed (a
      // vessel placed from the bodies at the frame's start); from then on nothing may change.
      world->step(0);
      // The text is taken after the settling frame and compared after five more. A value that
      // changes and returns within the five goes unseen.
      std::string before = world_state(*world);
      for (int i = 0; i < 5; ++i) world->step(0);
      std::string change = first_changed_line(before, world_state(*world));
      if (!change.empty())
        return Outcome::failed("five frames of length 0 at time acceleration " +
                                   host::number(warp) + " changed the world (seed " +
                                   std::to_string(seed) + "): " + change,
                               "scale every change a frame makes by the frame's step length");
    }
    if (Outcome d = fail_on_diagnostics(
            *world, "with frames of length 0 (seed " + std::to_string(seed) + ")");
        d.status != Status::Passed)
      return d;
  }
  return Outcome::passed();
}

static Outcome check_time_acceleration(Context &c) {
  const std::vector<DWORD> keys = consumed_keys(c);
  for (std::uint64_t seed : c.seeds()) {
    for (double warp : {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0}) {
      c.announce(seed);
      // Seeding anew inside the inner loop gives each acceleration the same keys on the same
      // frames in a fresh world, so the acceleration is what differs between the runs.
      std::mt19937_64 rng(seed);
      auto world = make_world(c);
      world->add_vessel(kSubject, c.target.class_name);
      world->set_time_acceleration(warp);
      // The limit of 1 keeps larger accelerations out of the plan, yet a planned frame may still
      // carry a 1, and play would then set the world back to 1. Clearing warp to 0 makes play
      // leave the acceleration set above alone.
      std::vector<FramePlan> plan = plan_frames(rng, 10 * c.settings.strictness, keys, 1);
      for (FramePlan &p : plan) p.warp = 0;
      for (const FramePlan &p : plan) play(*world, p);
      for (const Vessel *v : world->vessels())
        for (std::size_t a = 0; a < v->animations.size(); ++a) {
          double s = v->animations[a].state;
          // The range test is negated so that NaN fails too, since comparisons with it are false.
          // With the allowance of 1 the limits are -1 and 2: 1.3 passes, 2.5 fails.
          if (!(s >= -kSeamAllowance && s <= 1 + kSeamAllowance))
            return Outcome::failed("at time acceleration " + host::number(warp) + " (seed " +
                                       std::to_string(seed) + ") animation " + std::to_string(a) +
                                       " of " + v->name + " stands at " + host::number(s),
                                   "clamp every mechanism position to 0 to 1 however long the "
                                   "step");
        }
      if (Outcome d = fail_on_diagnostics(*world, "at time acceleration " + host::number(warp) +
                                                      " (seed " + std::to_string(seed) + ")");
          d.status != Status::Passed) {
        d.advice =
            "keep every value in its range however long the step: clamp mechanism "
            "positions to 0 to 1";
        return d;
      }
    }
  }
  return Outcome::passed();
}

static Outcome check_shift_keys(Context &c) {
  const std::vector<DWORD> keys = consumed_keys(c);
  for (std::uint64_t seed : c.seeds()) {
    c.announce(seed);
    // Two runs alike, one at a time; one gets every key with Shift held. After a frame they
    // must agree.
    std::string quiet_state;
    {
      // This run has the same seed and the same plan_frames arguments as the second one below, so
      // both fly the same frames and a difference between the texts points to the Shift keys.
      std::mt19937_64 rng(seed);
      auto quiet = make_world(c);
      quiet->add_vessel(kSubject, c.target.class_name);
      for (const FramePlan &p : plan_frames(rng, 10, keys)) play(*quiet, p);
      // This matches the frame the pressed run makes after its keys. Without it the texts would be
      // a frame apart and could differ even for a class that ignores Shift.
      quiet->step(0.1);
      quiet_state = world_state(*quiet);
    }
    std::mt19937_64 rng(seed);
    auto pressed = make_world(c);
    pressed->add_vessel(kSubject, c.target.class_name);
    for (const FramePlan &p : plan_frames(rng, 10, keys)) play(*pressed, p);
    const Vessel &v = *pressed->vessels().front();
    for (int which = 0; which < 2; ++which) {
      host::KeyMods mods;
      (which == 0 ? mods.shift : mods.right_shift) = true;
      for (DWORD key = 0; key < 256; ++key) {
        if (key == OAPI_KEY_LSHIFT || key == OAPI_KEY_RSHIFT) continue;
        if (pressed->key_event(v, key, true, mods))
          return Outcome::failed(
              "key " + std::to_string(key) + " with the " + (which == 0 ? "left" : "right") +
                  " Shift key held was consumed (seed " + std::to_string(seed) + ")",
              "ignore a key while either Shift key is held (bit 0x80 of "
              "the key states 0x2A and 0x36), and return 0");
      }
    }
    // A key may act without being reported as consumed, and its effect may show only once a frame
    // has run; this frame brings it into the text.
    pressed->step(0.1);
    std::string change = first_changed_line(quiet_state, world_state(*pressed));
    if (!change.empty())
      return Outcome::failed(
          "keys with Shift held changed the vessel (seed " + std::to_string(seed) + "): " + change,
          "ignore a key while either Shift key is held");
    if (Outcome d = fail_on_diagnostics(*pressed,
                                        "keys with Shift held (seed " + std::to_string(seed) + ")");
        d.status != Status::Passed)
      return d;
  }
  return Outcome::passed();
}

// The check functions are static, so these registration objects, built during static
// initialisation, are what makes them reachable from outside.
const CheckRegistration kHud{
    80,
    {"hud", "HUD drawn from 1x1 to 7680x4320: rows inside the screen, no invalid numbers",
     check_hud}};
const CheckRegistration kZeroStep{
    90, {"zero_step", "a frame of length 0 changes nothing", check_zero_step}};
// The range named in the text has to follow the list of accelerations in check_time_acceleration.
const CheckRegistration kTimeAcceleration{
    100,
    {"time_acceleration", "time acceleration from 1 to 100000 keeps every animation in its range",
     check_time_acceleration}};
const CheckRegistration kShiftKeys{
    110,
    {"shift_keys", "a key with either Shift held is not consumed and changes nothing",
     check_shift_keys}};

}  // namespace vk::validate
