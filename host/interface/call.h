// How each interface operation enters the host: find the world and the vessel, journal the
// call when journaling is on, and check what the module handed over.
#pragma once

#include <cmath>
#include <string>
#include <type_traits>

#include "host/world/world_impl.h"

namespace vk::host {

template <class T>
Arg to_arg(const T &x) {
  if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
    return static_cast<double>(x);
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return static_cast<std::int64_t>(x);
  } else if constexpr (std::is_same_v<T, VECTOR3>) {
    return x;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return x;
  } else if constexpr (std::is_convertible_v<T, const char *>) {
    return std::string(x ? static_cast<const char *>(x) : "(null)");
  } else {
    static_assert(std::is_pointer_v<T>);
    return static_cast<const void *>(x);
  }
}

template <class... A>
void record(World::Impl &w, Journal &j, const char *op, const A &...args) {
  if (w.options.journal) j.add({op, {to_arg(args)...}, w.simt});
}

// The vessel behind a handle, with the call journaled; null (and a diagnostic) if the
// handle is not a live vessel or no world exists.
template <class... A>
Vessel *enter(OBJHANDLE h, const char *op, const A &...args) {
  World::Impl *w = current_impl();
  if (!w) return nullptr;
  Vessel *v = w->vessel(h);
  if (!v) {
    w->diagnose(nullptr, op, "unknown vessel handle");
    return nullptr;
  }
  record(*w, v->journal, op, args...);
  return v;
}

// The journal of the vessel whose callback is running, or the world's.
inline Journal &caller_journal(World::Impl &w) {
  return w.caller() ? w.caller()->journal : w.journal;
}

inline bool finite(World::Impl &w, const Vessel *v, const char *op, double x) {
  if (std::isfinite(x)) return true;
  w.diagnose(v, op, "value is not a finite number");
  return false;
}

inline bool finite(World::Impl &w, const Vessel *v, const char *op, VECTOR3 x) {
  return finite(w, v, op, x.x) && finite(w, v, op, x.y) && finite(w, v, op, x.z);
}

}  // namespace vk::host
