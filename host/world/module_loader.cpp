// Class files found by class name and read once, and the module libraries they name: each
// loaded once, its exports found, and unloaded when the world ends.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/base/files.h"
#include "host/base/words.h"
#include "host/platform/platform.h"
#include "host/world/journaling.h"
#include "host/world/nearest.h"

namespace vk::host {

// Tries the roots in their given order, so a file in an earlier root hides one at the same
// relative path in a later root. An error while looking counts as not found there, and the result
// is an empty path when no root has the file.
std::filesystem::path World::find_file(const std::filesystem::path &relative) const {
  for (const auto &root : impl_->options.roots) {
    std::error_code ec;
    auto p = (root / relative).make_preferred();  // one kind of separator in messages
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

bool World::Impl::class_exists(const std::string &class_name) const {
  return !find_class_file(options.roots, class_name).empty();
}

std::vector<std::string> World::class_names() const {
  std::vector<std::string> names;
  for (const auto &root : impl_->options.roots) {
    std::filesystem::path dir = root / "Config" / "Vessels";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().extension() != ".cfg" || !it->is_regular_file(ec)) continue;
      // The path below Config/Vessels without its suffix, with forward slashes on every platform:
      // Config/Vessels/Hoskar/HK_Impactor.cfg gives "Hoskar/HK_Impactor".
      std::string name = it->path().lexically_relative(dir).replace_extension().generic_string();
      // A class present in several roots is listed once.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the file anew at each call; class_file() is the one that keeps the result. Throws
// InputError for a name that safe_relative() refuses, before any file is looked for, and for a
// name without a class file.
ClassFile World::Impl::read_class_file(const std::string &class_name) const {
  if (!safe_relative(class_name))
    throw InputError("<class " + class_name + ">", 0, "invalid class name \"" + class_name + "\"");
  std::filesystem::path file = find_class_file(options.roots, class_name);
  if (file.empty())
    throw InputError("<class " + class_name + ">", 0,
                     "unknown vessel class \"" + class_name + "\": no class file Config/Vessels/" +
                         class_name + ".cfg" + valid_names(class_name, self.class_names()));
  ClassFile cls = host::read_class_file(file);
  // One name per class: "Vessels/Hoskar/HK_Impactor" is the class "Hoskar/HK_Impactor".
  const std::string prefix = "Vessels/";
  // The prefix is dropped only if the shorter name leads to the very same file. Otherwise the two
  // names may stand for different files, and the name stays as asked.
  bool vessels_path =
      class_name.compare(0, prefix.size(), prefix) == 0 &&
      self.find_file("Config/Vessels/" + class_name.substr(prefix.size()) + ".cfg") == file;
  cls.class_name = vessels_path ? class_name.substr(prefix.size()) : class_name;
  return cls;
}

// Entries are kept under the name as asked, so a class asked for with and without "Vessels/" is
// read twice but carries one class_name. If reading throws, nothing is added and the next call
// tries again. The reference stays good while the map grows, as the map holds pointers.
const ClassFile &World::Impl::class_file(const std::string &class_name) {
  auto it = class_files.find(class_name);
  if (it == class_files.end())
    it = class_files
             .emplace(class_name, std::make_unique<const ClassFile>(read_class_file(class_name)))
             .first;
  return *it->second;
}

// The module joins the registry only after its library is open and its exports are found, so a
// failed load throws and leaves nothing registered.
Module *World::Impl::load_module(const std::string &name) {
  if (Module *m = registry.find_module(name)) return m;
  std::filesystem::path path = self.find_file("Modules/" + name + platform::module_suffix);
  if (path.empty())
    throw InputError("<module " + name + ">", 0, "module \"" + name + "\" not found in Modules/");
  auto m = std::make_unique<Module>();
  m->name = name;
  m->path = path;
  // Lets code that runs while the library is being attached find its module, which the registry
  // does not have yet.
  loading = m.get();
  std::string error;
  m->library = platform::load_library(path, error);
  loading = nullptr;
  if (!m->library) throw InputError(path.string(), 0, "cannot load: " + error);
  auto symbol = [&](const char *export_name) {
    return platform::library_symbol(m->library, export_name);
  };
  m->ovcInit = reinterpret_cast<VESSEL *(*)(OBJHANDLE, int)>(symbol("ovcInit"));
  m->ovcExit = reinterpret_cast<void (*)(VESSEL *)>(symbol("ovcExit"));
  m->ModuleDate = reinterpret_cast<const char *(*)()>(symbol("ModuleDate"));
  m->GetModuleVersion = reinterpret_cast<int (*)()>(symbol("GetModuleVersion"));
  // The library is closed here by hand: unload_modules() goes through the registry alone and would
  // not reach this one.
  if (!m->ovcInit || !m->ovcExit || !m->ModuleDate || !m->GetModuleVersion) {
    platform::unload_library(m->library);
    throw InputError(path.string(), 0,
                     "not a vessel module (needs ovcInit, ovcExit, ModuleDate, GetModuleVersion)");
  }
  record(*this, journal, "load", name);
  return &registry.add_module(std::move(m));
}

// Unloads in the reverse of the load order. Each module's record outlives its library, since
// loading points to it during the unload, and m is dead after pop_module().
void World::Impl::unload_modules() {
  while (!registry.modules().empty()) {
    Module &m = *registry.modules().back();
    record(*this, journal, "unload", m.name);
    loading = &m;  // the library glue may look up its exit function at detach
    platform::unload_library(m.library);
    loading = nullptr;
    registry.pop_module();
  }
}

}  // namespace vk::host
