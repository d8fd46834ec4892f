/*
 * Turns recorded calls and diagnostics into text, and finds calls by op name with linear scans
 * that keep the order in which they were added.
 */
#include "host/base/journal.h"

#include <cstdio>
#include <stdexcept>

namespace vk::host {

namespace {
std::string arg_text(const Arg &a) {
  char buf[160];
  if (auto i = std::get_if<std::int64_t>(&a)) {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*i));
  } else if (auto d = std::get_if<double>(&a)) {
    // Ten significant digits: doubles that differ only beyond them give the same text.
    std::snprintf(buf, sizeof buf, "%.10g", *d);
  } else if (auto s = std::get_if<std::string>(&a)) {
    return "\"" + *s + "\"";
  } else if (auto v = std::get_if<VECTOR3>(&a)) {
    std::snprintf(buf, sizeof buf, "(%.10g, %.10g, %.10g)", v->x, v->y, v->z);
  } else {
    std::snprintf(buf, sizeof buf, "%p", std::get<const void *>(a));
  }
  return buf;
}
}  // namespace

std::string Call::text() const {
  std::string t = op + "(";
  for (std::size_t k = 0; k < args.size(); ++k) t += (k ? ", " : "") + arg_text(args[k]);
  return t + ")";
}

std::size_t Journal::count(std::string_view op) const {
  std::size_t n = 0;
  for (const Call &c : calls_) n += c.op == op;
  return n;
}

// The pointers lead into calls_, so a later add() or clear() can leave them dangling.
std::vector<const Call *> Journal::calls(std::string_view op) const {
  std::vector<const Call *> out;
  for (const Call &c : calls_)
    if (c.op == op) out.push_back(&c);
  return out;
}

// index counts from 0 among the calls of this op alone, since n rises only on a match: in a, b, a,
// nth("a", 1) is the third call.
const Call &Journal::nth(std::string_view op, std::size_t index) const {
  std::size_t n = 0;
  for (const Call &c : calls_)
    if (c.op == op && n++ == index) return c;
  throw std::out_of_range("journal has no call " + std::string(op) + " #" + std::to_string(index));
}

std::vector<std::string> Journal::ops() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const Call &c : calls_) out.push_back(c.op);
  return out;
}

std::string Diagnostic::text() const {
  return (vessel.empty() ? std::string() : vessel + ": ") + op + ": " + message;
}

}  // namespace vk::host
