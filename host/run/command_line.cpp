// The pieces every vesselhost command shares.
#include "host/run/command_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vk::host {

namespace {

bool finite_number(const std::string &text, double &out) {
  if (text.empty()) return false;
  char *end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(out);
}

std::string got(const std::string &value) {
  return ", got \"" + value + "\"";
}

}  // namespace

WorldOptions CommandLine::world_options() const {
  WorldOptions o;
  for (const std::string &r : roots) o.roots.emplace_back(r);
  return o;
}

std::filesystem::path CommandLine::locate(const std::string &file) const {
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) return file;
  std::vector<std::filesystem::path> search = world_options().roots;
  if (search.empty()) search = default_roots();
  for (const auto &root : search) {
    std::filesystem::path p = root / "Scenarios" / file;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return file;
}

void on_parsed(CLI::App &command, CommandLine &cl, std::function<int()> action) {
  command.callback([&cl, action = std::move(action)] { cl.action = action; });
}

CLI::Validator positive_seconds() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        double x = 0;
        if (finite_number(v, x) && x > 0) return "";
        return "must be a positive number of seconds" + got(v);
      },
      "", "positive seconds");
}

CLI::Validator non_negative_seconds() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        double x = 0;
        if (finite_number(v, x) && x >= 0) return "";
        return "must be a number of seconds from 0 on" + got(v);
      },
      "", "seconds from 0");
}

CLI::Validator size_in_pixels() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        int w = 0, h = 0;
        if (parse_size(v, w, h)) return "";
        return "must be WIDTHxHEIGHT in pixels, each from 1 to 100000" + got(v);
      },
      "", "size");
}

CLI::Validator existing_folder() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        std::error_code ec;
        if (std::filesystem::is_directory(v, ec)) return "";
        return "must be an existing folder" + got(v);
      },
      "", "folder");
}

bool parse_size(const std::string &text, int &width, int &height) {
  char x = 0, tail = 0;
  return std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &tail) == 3 && x == 'x' &&
         width > 0 && height > 0 && width <= 100000 && height <= 100000;
}

}  // namespace vk::host
