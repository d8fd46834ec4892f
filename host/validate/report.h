// The validator's findings for people (a table) and for programs (JSON).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/validate/validator.h"

namespace vk::validate {

// The table of checks: id and description, one per line.
void print_checks(std::FILE *out);
// One finding as the table's row, with its reason, advice, replay line and notes below it.
void print_finding(std::FILE *out, const Finding &f, const Settings &settings);
// The closing line: counts per result.
void print_summary(std::FILE *out, const std::vector<Finding> &findings);
// Every finding as one JSON document; `state` says whether validation has finished
// ("finished", "running", "interrupted by SIGINT").
std::string findings_json(const std::vector<Finding> &findings, const Settings &settings,
                          const std::string &state = "finished");
// True when nothing failed or crashed.
bool all_good(const std::vector<Finding> &findings);

}  // namespace vk::validate
