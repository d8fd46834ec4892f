// The platform layer on POSIX systems: dlopen for module libraries, and the host's own
// stand-ins for the two Windows pieces the modules call (export lookup and HUD text).
#include <dlfcn.h>

#include "frame/api/api.h"
#include "host/platform/platform.h"

namespace vk::host::platform {

const char *const module_suffix = ".so";
const char path_list_separator = ':';

void *load_library(const std::filesystem::path &file, std::string &error) {
  void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) error = dlerror();
  return library;
}

void *library_symbol(void *library, const char *name) {
  return dlsym(library, name);
}

void unload_library(void *library) {
  dlclose(library);
}

std::filesystem::path host_file() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&host_file), &info) && info.dli_fname)
    return std::filesystem::absolute(info.dli_fname);
  return {};
}

// Without GDI the host records the text itself; the surface's address is the device context.
HudSurface::HudSurface(int width, int height) : width_(width), height_(height), handle_(this) {}
HudSurface::~HudSurface() = default;
std::vector<std::uint32_t> HudSurface::pixels() const {
  return {};
}

}  // namespace vk::host::platform

extern "C" {

FARPROC GetProcAddress(HINSTANCE hModule, const char *name) {
  vk::host::record_proc_lookup(hModule, name);
  if (!hModule || !name) return nullptr;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(hModule), &info) || !info.dli_fname) return nullptr;
  void *lib = dlopen(info.dli_fname, RTLD_NOLOAD | RTLD_LAZY);
  if (!lib) return nullptr;
  void *sym = dlsym(lib, name);
  Dl_info found{};
  // Only the module's own exports count, not those of the libraries it depends on.
  if (sym && (!dladdr(sym, &found) || found.dli_fbase != info.dli_fbase)) sym = nullptr;
  dlclose(lib);
  return reinterpret_cast<FARPROC>(sym);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return vk::host::record_text_colour(hdc, color);
}

BOOL TextOutA(HDC hdc, int x, int y, const char *text, int len) {
  return vk::host::record_text_out(hdc, x, y, text, len) ? 1 : 0;
}

}  // extern "C"
