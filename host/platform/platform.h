// What differs between the systems the host runs on: loading module libraries, where the
// installation lies, the device context a module draws its HUD text on. posix.cpp and
// windows.cpp each define all of it; nothing here names a system type.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vk::host::platform {

// ---- Module libraries
extern const char *const module_suffix;  // file name extension of a module library
extern const char path_list_separator;   // between the folders of $VK_ROOT

// Loads a module library, which runs its attach code; null, with the system's reason in
// error, if it cannot. On Windows the module's GDI text calls are routed through the host's
// recording (record_text_colour, record_text_out) on their way to the system's own functions.
void *load_library(const std::filesystem::path &file, std::string &error);
// An export of a loaded library; null if it has none of that name.
void *library_symbol(void *library, const char *name);
// Unloads a library, which runs its detach code.
void unload_library(void *library);
// The file (library or program) that holds the host's code.
std::filesystem::path host_file();

// ---- HUD text
// The device context a module draws its HUD on during one clbkDrawHUD. On Windows a memory
// device context holding a 32-bit bitmap of the HUD's size, drawn by the system's GDI;
// elsewhere a token that the host's own text functions accept.
class HudSurface {
 public:
  HudSurface(int width, int height);
  ~HudSurface();
  HudSurface(const HudSurface &) = delete;
  HudSurface &operator=(const HudSurface &) = delete;

  void *handle() const { return handle_; }
  // The drawn bitmap, row by row from the top, as 0x00BBGGRR colours; empty where the
  // system draws no pixels, or for a HUD larger than an 8K screen.
  std::vector<std::uint32_t> pixels() const;

 private:
  int width_, height_;
  void *handle_ = nullptr;
  void *bitmap_ = nullptr;
  void *previous_ = nullptr;
  std::uint32_t *bits_ = nullptr;
};

}  // namespace vk::host::platform

namespace vk::host {
// Defined by the host's interface: what it records of a module's HUD text calls. Each
// returns what the host's own text function returns, for the system that has no GDI.
std::uint32_t record_text_colour(void *dc, std::uint32_t colour);
bool record_text_out(void *dc, int x, int y, const char *text, int len);
// Defined by the host's interface: a module's library glue looked up one of its exports.
void record_proc_lookup(void *instance, const char *name);
}  // namespace vk::host
