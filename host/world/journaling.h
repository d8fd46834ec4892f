// Calls journaled, when journaling is on: the operations a module makes and the callbacks
// the host makes, which run with the callback context pushed for them. This is the one place
// that journals.
#pragma once

#include <cstdint>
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

// Journals op(args) in j.
template <class... A>
void record(const World::Impl &w, Journal &j, const char *op, const A &...args) {
  if (w.options.journal) j.add({op, {to_arg(args)...}, w.clock.simt});
}

// Adds args to the call journaled last in j (what a record handed over holds).
template <class... A>
void record_more(const World::Impl &w, Journal &j, const A &...args) {
  if (!w.options.journal || j.all().empty()) return;
  j.extend_last({to_arg(args)...});
}

// The journal of the vessel whose callback is running, or the world's.
inline Journal &caller_journal(World::Impl &w) {
  return w.context.caller() ? w.context.caller()->journal : w.journal;
}

// Journals op(args) in the journal of the vessel whose callback is running, or the world's;
// without a journal nothing is looked up.
template <class... A>
void record_caller(World::Impl &w, const char *op, const A &...args) {
  if (w.options.journal) record(w, caller_journal(w), op, args...);
}

// Runs one of a vessel's callbacks, journaled as op(args): body(callbacks) with the context
// pushed for it (and the tools it may use).
template <class Fn, class... A>
void run_callback(World::Impl &w, Vessel &v, Phase phase, CallbackContext::Tools tools,
                  const char *op, Fn &&body, const A &...args) {
  if (!v.callbacks) return;
  CallbackContext::Scope scope(w.context, v, phase, tools);
  if (!scope.entered())
    return w.diagnose(&v, op,
                      "callbacks nested more than " + std::to_string(CallbackContext::kMaxDepth) +
                          " deep (a vessel created from each new vessel's callback?): not called");
  record(w, v.journal, op, args...);
  body(*v.callbacks);
}

}  // namespace vk::host
