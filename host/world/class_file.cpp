/*
 * Finds the configuration file of a vessel class under a list of roots, parses it into ordered
 * entries and answers lookups on them. Class names go through safe_relative() before they are
 * joined to a root, and a Module value goes through it before the parsed file is handed back.
 * Entries keep their line numbers, which lets number() point at the line of a bad value long after
 * parsing.
 */
#include "host/world/class_file.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "host/base/files.h"
#include "host/base/words.h"
#include "host/world/world.h"

namespace vk::host {

bool safe_relative(const std::string &p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
  // The bound includes p.size() so that a trailing slash is caught: for "a/" the second pass
  // starts at 2, finds an empty part and refuses the name.
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
            c == ' '))
        return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

const ClassFile::Entry *ClassFile::find(const std::string &key) const {
  for (const Entry &e : entries)
    if (strcasecmp(e.key.c_str(), key.c_str()) == 0) return &e;
  return nullptr;
}

std::string ClassFile::value(const std::string &key) const {
  const Entry *e = find(key);
  return e ? e->value : "";
}

double ClassFile::number(const std::string &key, double fallback) const {
  const Entry *e = find(key);
  if (!e || e->value.empty()) return fallback;
  char *end = nullptr;
  double v = std::strtod(e->value.c_str(), &end);
  // Text left over after the number, as in "10 m", is refused. strtod also accepts "inf" and "nan"
  // and overflows to infinity, which isfinite() turns away.
  if (*end || !std::isfinite(v))
    throw InputError(path.string(), e->line, key + " is not a number: \"" + e->value + "\"");
  return v;
}

std::filesystem::path find_class_file(const std::vector<std::filesystem::path> &roots,
                                      const std::string &class_name) {
  if (!safe_relative(class_name)) return {};
  for (const char *folder : {"Config/", "Config/Vessels/"})
    for (const std::filesystem::path &root : roots) {
      // With an error code, a path that cannot be examined counts as not found and the search goes
      // on instead of throwing.
      std::error_code ec;
      auto p = (root / (folder + class_name + ".cfg")).make_preferred();
      if (std::filesystem::is_regular_file(p, ec)) return p;
    }
  return {};
}

ClassFile read_class_file(const std::filesystem::path &file) {
  ClassFile cls;
  cls.path = file;
  std::istringstream in(read_input_file(file, "class file"));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // A ';' ends the data anywhere in a line, while '#' makes a comment only as the first
    // character left after trimming.
    std::string t = trim(line.substr(0, line.find(';')));
    if (t.empty() || t[0] == '#') continue;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) throw InputError(file.string(), n, "expected \"key = value\"");
    cls.entries.push_back({trim(t.substr(0, eq)), trim(t.substr(eq + 1)), n});
  }
  cls.module = cls.value("Module");
  if (!cls.module.empty() && !safe_relative(cls.module))
    throw InputError(file.string(), 0, "invalid module name \"" + cls.module + "\"");
  return cls;
}

}  // namespace vk::host
