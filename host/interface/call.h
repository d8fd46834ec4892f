// How a module's call enters the host: an interface operation finds the world and its vessel
// and is journaled (host/world/journaling.h), and takes only finite values.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "host/world/journaling.h"

namespace vk::host {

// The vessel behind a handle, with the call journaled; null (and a diagnostic) if the
// handle is not a live vessel or no world exists.
template <class... A>
Vessel *enter(OBJHANDLE h, const char *op, const A &...args) {
  World::Impl *w = current_impl();
  if (!w) return nullptr;
  Vessel *v = w->registry.vessel(h);
  if (!v) {
    w->diagnose(nullptr, op, "unknown vessel handle");
    return nullptr;
  }
  record(*w, v->journal, op, args...);
  return v;
}

// A module's HUD text calls and its glue's look-ups of its exports, as the platform layer's
// stand-ins for the system's functions report them (api_oapi.cpp, library_glue.cpp).
std::uint32_t record_text_colour(void *dc, std::uint32_t colour);
bool record_text_out(void *dc, int x, int y, const char *text, int len);
void record_proc_lookup(void *instance, const char *name);

inline bool is_finite(double x) {
  return std::isfinite(x);
}
inline bool is_finite(VECTOR3 x) {
  return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z);
}

// Whether every value a module handed over is a finite number; one diagnostic if not. The one
// rule of every operation: a value that is not is reported and not used.
template <class... T>
bool finite(World::Impl &w, const Vessel *v, const char *op, const T &...values) {
  if ((is_finite(values) && ...)) return true;
  w.diagnose(v, op, "value is not a finite number");
  return false;
}

}  // namespace vk::host
