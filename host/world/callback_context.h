// Which callback of which vessel is running, and what it may use while it runs: the
// scenario block being read, the one being written, the HUD canvas. A Scope pushes a callback
// and pops it when the callback returns or throws, so the context cannot be left wrong.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/world/vessel_record.h"

namespace vk::host {

enum class Phase {
  None,
  ClassSetup,
  LoadState,
  AfterCreation,
  BeforeStep,
  PostStep,
  Hud,
  Key,
  SaveState
};

// The host's reading of one vessel's scenario block.
struct ScenarioReader {
  std::string file;
  std::vector<std::pair<int, std::string>> lines;  // (file line, text without indentation)
  std::size_t next = 0;
  std::string current;  // the buffer handed to the module
  int current_line = 0;
  Vessel *vessel = nullptr;
  std::string error;  // first malformed host line
  int error_line = 0;
};

struct ScenarioWriter {
  Vessel *vessel = nullptr;
  std::vector<std::string> lines;  // "KEY value"
};

struct HudText {
  int x, y;
  std::string text;
  COLORREF colour;
};

struct HudCanvas {
  void *dc = nullptr;  // the device context handed to clbkDrawHUD
  COLORREF colour = 0;
  std::vector<HudText> texts;
};

// What one running callback may use besides its vessel.
struct CallbackTools {
  ScenarioReader *reader = nullptr;
  ScenarioWriter *writer = nullptr;
  HudCanvas *canvas = nullptr;
};

// The running callbacks, innermost last, in a stack of fixed size: entering and leaving a
// callback is two stores, and the tools in reach are found at the top without a search.
class CallbackContext {
 public:
  using Tools = CallbackTools;
  // How deep callbacks may nest: a callback that creates a vessel runs that vessel's set-up
  // inside it, and a module that does so from each set-up would never end.
  static constexpr std::size_t kMaxDepth = 32;

  class Scope {
   public:
    // Enters the callback, unless kMaxDepth callbacks already run (entered() is then false
    // and the callback must not run).
    Scope(CallbackContext &c, Vessel &v, Phase phase, Tools tools = {})
        : c_(c), entered_(c.depth_ < kMaxDepth) {
      if (!entered_) return;
      // The tools of the callbacks around it stay in reach unless it was given its own.
      const Tools &outer = c.stack_[c.depth_].tools;
      if (!tools.reader) tools.reader = outer.reader;
      if (!tools.writer) tools.writer = outer.writer;
      if (!tools.canvas) tools.canvas = outer.canvas;
      c.stack_[++c.depth_] = {&v, phase, tools};
    }
    ~Scope() {
      if (entered_) --c_.depth_;
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
    bool entered() const { return entered_; }

   private:
    CallbackContext &c_;
    bool entered_;
  };

  // The vessel whose callback runs (innermost), or null outside every callback.
  Vessel *caller() const { return stack_[depth_].vessel; }
  Phase phase() const { return stack_[depth_].phase; }
  // The innermost running callback's reader, writer or canvas that it was given, else null.
  ScenarioReader *reader() const { return stack_[depth_].tools.reader; }
  ScenarioWriter *writer() const { return stack_[depth_].tools.writer; }
  HudCanvas *canvas() const { return stack_[depth_].tools.canvas; }

 private:
  struct Entry {
    Vessel *vessel = nullptr;
    Phase phase = Phase::None;
    Tools tools;
  };
  // Entry 0 stands for no callback; the running ones follow it.
  std::array<Entry, kMaxDepth + 1> stack_{};
  std::size_t depth_ = 0;
};

}  // namespace vk::host
