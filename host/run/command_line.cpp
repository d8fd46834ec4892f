// The pieces every vesselhost command shares.
#include "host/run/command_line.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/base/files.h"
#include "host/base/words.h"
#include "host/run/script.h"
#include "host/world/numbers.h"

namespace vk::host {

namespace {

std::string got(const std::string &value) {
  return ", got \"" + value + "\"";
}

bool same_file(const std::filesystem::path &a, const std::filesystem::path &b) {
  if (a == "-" || b == "-") return a == b;
  std::error_code ea, eb;
  bool both = std::filesystem::exists(a, ea) && std::filesystem::exists(b, eb);
  if (both) return std::filesystem::equivalent(a, b, ea);
  return std::filesystem::weakly_canonical(std::filesystem::absolute(a), ea) ==
         std::filesystem::weakly_canonical(std::filesystem::absolute(b), eb);
}

}  // namespace

WorldOptions CommandLine::world_options() const {
  WorldOptions o;
  for (const std::string &r : roots) o.roots.emplace_back(r);
  return o;
}

std::filesystem::path CommandLine::locate(const std::string &file) const {
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return file;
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

CLI::Validator frame_seconds() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        double x = 0;
        if (!finite_number(v, x) || x <= 0) return "must be a positive number of seconds" + got(v);
        if (x < kMinFrame || x > kMaxFrame)
          return "must be from " + significant(kMinFrame) + " to " + significant(kMaxFrame) +
                 " s: a longer frame outruns the flight model, a shorter one barely advances "
                 "the time" +
                 got(v);
        return "";
      },
      "", "frame seconds");
}

CLI::Validator sim_seconds() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        double x = 0;
        if (!finite_number(v, x) || x < 0) return "must be a number of seconds from 0 on" + got(v);
        if (x > kMaxSimTime)
          return "must be at most " + significant(kMaxSimTime) +
                 " s, beyond which a frame of 0.1 s no longer advances the time exactly" + got(v);
        return "";
      },
      "", "seconds");
}

CLI::Validator positive_seconds() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        double x = 0;
        if (!finite_number(v, x) || x <= 0) return "must be a positive number of seconds" + got(v);
        if (x > kMaxSimTime) return "must be at most " + significant(kMaxSimTime) + " s" + got(v);
        return "";
      },
      "", "positive seconds");
}

CLI::Validator positive_count() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        char *end = nullptr;
        errno = 0;
        long long n = std::strtoll(v.c_str(), &end, 10);
        if (v.empty() || *end || errno == ERANGE || n <= 0 || n > LONG_MAX)
          return "must be a whole number from 1 on" + got(v);
        return "";
      },
      "", "count");
}

CLI::Validator output_file() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        std::string problem = output_file_problem(v);
        return problem.empty() ? "" : "cannot be written: " + problem + got(v);
      },
      "", "output file");
}

CLI::Validator input_file() {
  return CLI::Validator(
      [](std::string &v) -> std::string { return v.empty() ? "must name a file" + got(v) : ""; },
      "", "input file");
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

CLI::Validator extension(const std::string &ext) {
  return CLI::Validator(
      [ext](std::string &v) -> std::string {
        if (v.size() > ext.size() && v.compare(v.size() - ext.size(), ext.size(), ext) == 0)
          return "";
        return "must name a " + ext + " file, got \"" + v + "\"";
      },
      "", ext);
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

void check_distinct(const std::vector<NamedFile> &files) {
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) {
      const NamedFile &a = files[j], &b = files[i];
      if (!(a.output || b.output) || !same_file(a.path, b.path)) continue;
      const NamedFile &out = b.output ? b : a, &other = b.output ? a : b;
      std::string where = out.path == "-" ? "standard output" : "\"" + out.path.string() + "\"";
      throw UsageError(out.what + ": writes " + where + ", which " + other.what +
                       (other.output ? " writes too" : " reads") +
                       "; name another file for one of them");
    }
}

bool parse_size(const std::string &text, int &width, int &height) {
  char x = 0, tail = 0;
  return std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &tail) == 3 && x == 'x' &&
         width > 0 && height > 0 && width <= 100000 && height <= 100000;
}

}  // namespace vk::host
