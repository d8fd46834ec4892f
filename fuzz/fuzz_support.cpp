/*
 * Gives fuzz targets world options that search a fresh temporary folder first, and writes their
 * inputs into it. The folder and the root list are built once, on first use, and shared by later
 * calls.
 */
#include "fuzz/fuzz_support.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>

namespace vk::fuzz {

namespace fs = std::filesystem;

namespace {

const fs::path &scratch_root() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "vk-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch_root(), ec);
    });
    return fs::path(pattern);
  }();
  return root;
}

// The handles are dropped without dlclose, so a world releasing its own cannot bring a library's
// reference count to zero. A root without Modules is skipped.
void pin_modules(const std::vector<fs::path> &roots) {
  for (const fs::path &root : roots) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(root / "Modules", ec); !ec && it != fs::end(it);
         it.increment(ec))
      if (it->path().extension() == ".so") dlopen(it->path().c_str(), RTLD_NOW | RTLD_LOCAL);
  }
}

}  // namespace

host::WorldOptions world_options() {
  static const std::vector<fs::path> roots = [] {
    std::vector<fs::path> r{scratch_root()};
    for (const fs::path &p : host::default_roots()) r.push_back(p);
    pin_modules(r);
    return r;
  }();
  host::WorldOptions o;
  o.roots = roots;
  return o;
}

fs::path write_scratch(const fs::path &relative, const std::uint8_t *data, std::size_t size) {
  fs::path file = scratch_root() / relative;
  fs::create_directories(file.parent_path());
  // The unnamed stream is flushed and closed when this statement ends, before the path is
  // returned.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  return file;
}

}  // namespace vk::fuzz
