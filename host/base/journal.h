// The per-vessel journal of calls and the host's diagnostics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frame/api/types.h"

namespace vk::host {

using Arg = std::variant<std::int64_t, double, std::string, VECTOR3, const void *>;

// One call: a host operation a module made, or a callback the host made ("clbk...").
struct Call {
  std::string op;
  std::vector<Arg> args;
  double sim_time = 0.0;

  std::int64_t i(std::size_t k) const { return std::get<std::int64_t>(args.at(k)); }
  double d(std::size_t k) const { return std::get<double>(args.at(k)); }
  const std::string &s(std::size_t k) const { return std::get<std::string>(args.at(k)); }
  VECTOR3 v(std::size_t k) const { return std::get<VECTOR3>(args.at(k)); }
  const void *p(std::size_t k) const { return std::get<const void *>(args.at(k)); }
  std::string text() const;  // "op(arg, arg, ...)"
};

class Journal {
 public:
  void add(Call call) { calls_.push_back(std::move(call)); }
  void extend_last(std::vector<Arg> more) {  // arguments the last call's record held
    calls_.back().args.insert(calls_.back().args.end(), more.begin(), more.end());
  }
  void clear() { calls_.clear(); }
  const std::vector<Call> &all() const { return calls_; }
  std::size_t count(std::string_view op) const;
  std::vector<const Call *> calls(std::string_view op) const;
  const Call &nth(std::string_view op, std::size_t index) const;  // throws if absent
  std::vector<std::string> ops() const;                           // every op, in order

 private:
  std::vector<Call> calls_;
};

// Something the host rejected: an unknown handle, an index that does not exist, a value
// out of range, a call in the wrong phase.
struct Diagnostic {
  std::string vessel;  // empty when no vessel was involved
  std::string op;
  std::string message;
  std::string text() const;
};

}  // namespace vk::host
