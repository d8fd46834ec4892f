// Which callback of which vessel is running, and what it may use while it runs: the
// scenario block being read, the one being written, the HUD canvas. A Scope pushes a callback
// and pops it when the callback returns or throws, so the context cannot be left wrong.
#pragma once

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

class CallbackContext {
 public:
  using Tools = CallbackTools;

  class Scope {
   public:
    Scope(CallbackContext &c, Vessel &v, Phase phase, Tools tools = {}) : c_(c) {
      c_.stack_.push_back({&v, phase, tools});
    }
    ~Scope() { c_.stack_.pop_back(); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

   private:
    CallbackContext &c_;
  };

  // The vessel whose callback runs (innermost), or null outside every callback.
  Vessel *caller() const { return stack_.empty() ? nullptr : stack_.back().vessel; }
  Phase phase() const { return stack_.empty() ? Phase::None : stack_.back().phase; }
  // The innermost running callback's reader, writer or canvas that it was given, else null.
  ScenarioReader *reader() const { return innermost(&Tools::reader); }
  ScenarioWriter *writer() const { return innermost(&Tools::writer); }
  HudCanvas *canvas() const { return innermost(&Tools::canvas); }

 private:
  struct Entry {
    Vessel *vessel;
    Phase phase;
    Tools tools;
  };
  template <class T>
  T *innermost(T *Tools::*which) const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
      if (it->tools.*which) return it->tools.*which;
    return nullptr;
  }
  std::vector<Entry> stack_;
};

}  // namespace vk::host
