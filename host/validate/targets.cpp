/*
 * Works out which module and class to validate, and builds a temporary installation for a module
 * file that no installed class uses. An argument with the module suffix is taken as a file,
 * anything else as a class name looked up in the roots. A file that an installed class already
 * uses resolves to that class; otherwise it is placed in the scratch root, which then goes before
 * the other roots. The scratch folder goes away with its object, so that object must outlive the
 * targets that point into it.
 */
#include "host/validate/targets.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "host/platform/platform.h"
#include "host/world/class_file.h"

namespace vk::validate {

namespace fs = std::filesystem;
using host::platform::module_suffix;

namespace {

// With both end iterators given, std::equal also requires equal lengths. The casts are needed
// because tolower is undefined for negative char values.
bool same_without_case(const std::string &a, const std::string &b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The name must be longer than the suffix: a bare ".so" is treated as a class name, not as a file.
bool ends_with(const std::string &s, const std::string &end) {
  return s.size() > end.size() && same_without_case(s.substr(s.size() - end.size()), end);
}

// The first root that holds the file wins, so the order of the roots is their precedence. An empty
// path means that none has it; a root that cannot be read counts as not having it instead of
// throwing.
fs::path find_in(const std::vector<fs::path> &roots, const fs::path &relative) {
  for (const fs::path &root : roots) {
    std::error_code ec;
    if (fs::is_regular_file(root / relative, ec)) return root / relative;
  }
  return {};
}

// The target of a class whose class file is this one, as the host reads it; no module for a
// module-less class.
Target target_of(const std::string &class_name, const fs::path &class_file,
                 const std::vector<fs::path> &roots) {
  const std::string module = host::read_class_file(class_file).module;
  if (module.empty()) return {class_name, "", {}, roots};
  // The library path is empty when no root holds the named module; the target is returned all the
  // same.
  return {class_name, module, find_in(roots, "Modules/" + module + module_suffix), roots};
}

// Makes a name fit for a file, a class and a line of the class file: "my mod.v2" becomes
// "my_mod_v2".
std::string plain_name(std::string name) {
  for (char &c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) c = '_';
  return name.empty() ? std::string("module") : name;
}

}  // namespace

ScratchRoot::~ScratchRoot() {
  // The error code keeps the destructor from throwing. A folder that cannot be removed now is left
  // for remove_stale in a later run.
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

namespace {
constexpr const char *kScratchPrefix = "vesselhost-validate-";
}

void ScratchRoot::remove_stale() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return;
  const std::string prefix = kScratchPrefix;
  for (auto it = fs::directory_iterator(temp, ec); !ec && it != fs::end(it); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    char *rest = nullptr;
    // For "vesselhost-validate-4711-0a1b2c3d" this reads 4711 and leaves rest at the hyphen after
    // it.
    long pid = std::strtol(name.c_str() + prefix.size(), &rest, 10);
    if (pid <= 0 || *rest != '-') continue;  // not of this form: not ours to judge
    std::error_code ignored;
    // symlink_status does not follow links, so a link bearing such a name is left alone. A folder
    // whose process id is in use again also stays, until a later run finds that id free.
    if (!host::platform::process_running(pid) && fs::is_directory(it->symlink_status(ignored)) &&
        host::platform::own_file(it->path()))
      fs::remove_all(it->path(), ignored);
  }
}

const fs::path &ScratchRoot::path() {
  if (path_.empty()) {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      char name[64];
      // The process id comes right after the prefix because remove_stale parses it there.
      std::snprintf(name, sizeof name, "%s%ld-%08x", kScratchPrefix, host::platform::process_id(),
                    static_cast<unsigned>(random()));
      fs::path candidate = fs::temp_directory_path() / name;
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) path_ = candidate;  // false: it exists already
    }
    if (path_.empty())
      throw std::runtime_error("cannot make a temporary folder under " +
                               fs::temp_directory_path().string());
  }
  return path_;
}

std::vector<Target> installed_targets(const std::vector<fs::path> &roots) {
  std::vector<Target> out;
  for (const fs::path &root : roots) {
    std::error_code ec;
    fs::path base = root / "Config" / "Vessels";
    if (!fs::is_directory(base, ec)) continue;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::end(it);
         it.increment(ec))
      if (it->path().extension() == ".cfg") files.push_back(it->path());
    // Directory iteration has no fixed order; sorting gives the same sequence of classes in each
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
      // Config/Vessels/Tavrin/tavrin_b.cfg gives "Tavrin/tavrin_b", with forward slashes on every
      // system.
      std::string class_name = fs::relative(file, base).replace_extension().generic_string();
      bool seen = std::any_of(out.begin(), out.end(),
                              [&](const Target &t) { return t.class_name == class_name; });
      if (seen) continue;  // an earlier root holds this class
      Target t = target_of(class_name, file, roots);
      if (!t.module.empty()) out.push_back(std::move(t));
    }
  }
  return out;
}

Target resolve_target(const std::string &argument, const std::vector<fs::path> &roots,
                      ScratchRoot &scratch) {
  std::error_code ec;
  bool is_file = ends_with(argument, module_suffix);
  if (!is_file) {
    fs::path file = host::find_class_file(roots, argument);
    if (file.empty())
      throw std::runtime_error("unknown vessel class \"" + argument +
                               "\": no class file Config/Vessels/" + argument +
                               ".cfg in the installation (give a class or a module file "
                               "ending in " +
                               module_suffix + ")");
    Target t = target_of(argument, file, roots);
    if (t.module.empty())
      throw std::runtime_error("class \"" + argument + "\" (" + file.string() +
                               ") names no module: there is nothing to validate");
    return t;
  }
  if (!fs::is_regular_file(argument, ec))
    throw std::runtime_error("module file \"" + argument + "\" not found");
  // The link made below stores this path, and a relative one would be resolved from the link's own
  // folder.
  fs::path library = fs::absolute(argument);
  // A class of the installation whose module is this very file keeps its meshes and data.
  for (Target &t : installed_targets(roots))
    if (!t.library.empty() && fs::equivalent(t.library, library, ec)) return t;
  // Otherwise a class of its own in a scratch root searched first.
  std::string name = plain_name(library.stem().string());
  fs::path root = scratch.path();
  fs::create_directories(root / "Modules");
  fs::create_directories(root / "Config" / "Vessels");
  // A link to the file, or a copy where the system makes no links.
  fs::path placed = root / "Modules" / (name + module_suffix);
  fs::create_symlink(library, placed, ec);
  // Neither call replaces an existing file, so two modules with the same plain name cannot share a
  // scratch root. The copy resets ec, so the test after it sees the result of the last attempt.
  if (ec) fs::copy_file(library, placed, ec);
  if (ec)
    throw std::runtime_error("cannot place " + library.string() + " in " + root.string() + ": " +
                             ec.message());
  // The unnamed stream closes at the end of this statement, so the class file is complete before
  // the target is returned.
  std::ofstream(root / "Config" / "Vessels" / (name + ".cfg"))
      << "ClassName = " << name << "\nModule = " << name << "\n";
  std::vector<fs::path> with_scratch{root};
  with_scratch.insert(with_scratch.end(), roots.begin(), roots.end());
  return {name, name, placed, with_scratch};
}

}  // namespace vk::validate
