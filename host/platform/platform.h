// What differs between the systems the host runs on: loading module libraries, where the
// installation lies, the device context a module draws its HUD text on, running a program as
// a child process, and what the process holds. posix.cpp and windows.cpp each define all of
// it; nothing here names a system type.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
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
// Whether a library of this file is loaded in the process now.
bool library_loaded(const std::filesystem::path &file);
// The file (library or program) that holds the host's code.
std::filesystem::path host_file();
// The program the process runs.
std::filesystem::path program_file();

// ---- Child processes
struct ProcessSpec {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // passed to the program as they are, through no shell
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child's
  std::filesystem::path stdout_file;  // standard output into this file instead of `out`
  double time_limit = 0;              // seconds before the child is killed; 0 for none
  // At the time limit, seconds the child is given to end by itself after SIGTERM before it is
  // killed (so that it can write its outputs as of its last frame); 0: killed at once. Windows
  // has no such request: the child is killed at the limit.
  double grace_time = 0;
};

struct ProcessEnd {
  bool started = false;  // false: `error` says why the program could not be started
  std::string error;
  bool exited = false;  // ended by itself, with `exit_code`
  int exit_code = 0;
  // How it ended otherwise, in the system's terms: "signal 11 (Segmentation fault)",
  // "exception 0xC0000005 (access violation)"; empty when it exited or was killed at the limit.
  std::string crash;
  bool timed_out = false;  // killed at the time limit
  std::string out, err;    // its standard output (unless sent to a file) and standard error
};

// Runs a program to its end, its standard input empty, and collects what it wrote. Never
// throws for the child's sake: what went wrong is in the result.
ProcessEnd run_process(const ProcessSpec &spec);

// Standard output and error written byte for byte, line ends as "\n" as on every system (not
// turned into "\r\n" on Windows), so that a scenario written to standard output is the file.
void binary_standard_streams();

// The process's standard output as a stream of its own, for a child's report to its parent:
// whatever else writes to standard output from now on goes to standard error instead.
std::FILE *take_standard_output();

// From here on, a crash ends the process at once, by its signal or exception code, without a
// dialog box or a debugger: what a parent that runs it as a child needs to see.
void end_quietly_on_crash();

// ---- What the process holds
// Bytes in use on the heap that malloc and operator new draw from.
long long heap_bytes();
// Open files (descriptors, or the system's handles).
int open_files();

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
