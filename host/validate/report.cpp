/*
 * Writes findings as plain text for a stream and as one JSON document. Both forms read the same
 * Finding records and follow their target and check pointers without a null test, so the targets
 * and the check list must outlive the findings. A crashed result also carries a command that
 * repeats it.
 */
#include "host/validate/report.h"

#include <nlohmann/json.hpp>

namespace vk::validate {

namespace {

// The command that runs this check alone again, with the seed that was running.
std::string replay(const Finding &f, const Settings &settings) {
  // Seeds count up from the one given, so a replay with the announced seed starts at the trial
  // that was running. With no announced seed the base seed of the run is used.
  return "vesselhost validate " + f.target->class_name + " --only " + f.check->id + " --seed " +
         std::to_string(f.outcome.has_seed ? f.outcome.seed : settings.seed) + " --strictness " +
         std::to_string(settings.strictness);
}

}  // namespace

void print_checks(std::FILE *out) {
  for (const Check &c : checks()) std::fprintf(out, "%-18s %s\n", c.id, c.description);
}

void print_finding(std::FILE *out, const Finding &f, const Settings &settings) {
  const Outcome &o = f.outcome;
  std::fprintf(out, "%-8s %-18s %-24s %6.1f s\n", status_name(o.status), f.check->id,
               f.target->class_name.c_str(), o.seconds);
  if (!o.reason.empty()) std::fprintf(out, "           %s\n", o.reason.c_str());
  if (!o.advice.empty()) std::fprintf(out, "           what to do: %s\n", o.advice.c_str());
  if (o.status == Status::Crashed)
    std::fprintf(out, "           replay: %s\n", replay(f, settings).c_str());
  for (const std::string &n : o.notes) std::fprintf(out, "           note: %s\n", n.c_str());
}

void print_summary(std::FILE *out, const std::vector<Finding> &findings) {
  int counts[4] = {};
  // The status is the index: passed, failed, skipped and crashed must keep the values 0 to 3, in
  // that order.
  for (const Finding &f : findings) ++counts[static_cast<int>(f.outcome.status)];
  std::fprintf(out, "%zu checks: %d passed, %d failed, %d skipped, %d crashed\n", findings.size(),
               counts[0], counts[1], counts[2], counts[3]);
}

std::string findings_json(const std::vector<Finding> &findings, const Settings &settings,
                          const std::string &state) {
  nlohmann::json doc;
  doc["state"] = state;
  doc["seed"] = settings.seed;
  doc["strictness"] = settings.strictness;
  doc["passed"] = all_good(findings);
  // This reference into doc stays valid because no key is added to doc while the list fills.
  nlohmann::json &list = doc["results"] = nlohmann::json::array();
  for (const Finding &f : findings) {
    const Outcome &o = f.outcome;
    nlohmann::json r = {{"class", f.target->class_name}, {"module", f.target->module},
                        {"check", f.check->id},          {"result", status_name(o.status)},
                        {"seconds", o.seconds},          {"notes", o.notes}};
    // Reason and advice are left out when empty, so a reader must test for these keys; notes is
    // present even as an empty array.
    if (!o.reason.empty()) r["reason"] = o.reason;
    if (!o.advice.empty()) r["advice"] = o.advice;
    if (o.status == Status::Crashed) {
      r["seed"] = o.has_seed ? o.seed : settings.seed;
      r["replay"] = replay(f, settings);
    }
    list.push_back(std::move(r));
  }
  // Module text may hold any bytes: replace what is not UTF-8 rather than fail.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Skipped checks do not count against the result, and an empty list gives true.
bool all_good(const std::vector<Finding> &findings) {
  for (const Finding &f : findings)
    if (f.outcome.status == Status::Failed || f.outcome.status == Status::Crashed) return false;
  return true;
}

}  // namespace vk::validate
