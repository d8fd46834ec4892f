// What differs between the systems the host runs on: loading module libraries, where the
// installation lies, the device context a module draws its HUD text on, running a program as
// a child process, and what the process holds. posix.cpp and windows.cpp each define all of
// it; nothing here names a system type.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vk::host::platform {

// ---- Module libraries
extern const char *const module_suffix;  // file name extension of a module library
extern const char path_list_separator;   // between the folders of $VK_ROOT

// Loads a module library, which runs its attach code; null, with the system's reason in
// error, if it cannot. On Windows the module's GDI text calls are routed through the host's
// recording (module_call_recorders) on their way to the system's own functions.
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
  std::filesystem::path stdout_file;        // standard output into this file instead of `out`
  std::filesystem::path working_directory;  // the child starts in it; empty: this process's
  std::string input;                        // its standard input, at most kProcessInputLimit bytes
  double time_limit = 0;                    // seconds before the child is ended; 0 for none
  // Seconds between asking the child to end (SIGTERM) and killing it, at the time limit or
  // when stopped; 0 kills at once. On Windows a child is always ended at once.
  double grace = 0;
  // Bytes kept of each of standard output and error, their last ones; 0 keeps everything.
  std::size_t output_limit = 0;
  // The child and every process it starts form a group of their own (a process group whose
  // members carry a mark in their environment; on Windows a job object, as every child is
  // run in): a signal the child sends to its group does not reach this process, and whatever
  // of the group is still running when the child ends is ended and named in `left_behind`.
  bool own_group = false;
  // Asked every few milliseconds while the child runs, from the calling thread: true ends it
  // as the time limit does (with `stopped` set).
  std::function<bool()> stop;
};

inline constexpr std::size_t kProcessInputLimit = 4096;
// Seconds a child's group is given, once the child has ended, to end on its own before what
// is left of it is ended and named as left behind.
inline constexpr double kGroupSettle = 0.5;

struct ProcessEnd {
  bool started = false;  // false: `error` says why the program could not be started
  std::string error;
  bool exited = false;  // ended by itself, with `exit_code`
  int exit_code = 0;
  // How it ended otherwise, in the system's terms: "signal 11 (Segmentation fault)",
  // "exception 0xC0000005 (access violation)"; empty when it exited or was ended by the
  // runner (at the limit, or stopped).
  std::string crash;
  bool timed_out = false;  // ended at the time limit
  bool stopped = false;    // ended because `stop` said so
  std::string out, err;    // its standard output (unless sent to a file) and standard error
  long long out_dropped = 0, err_dropped = 0;  // bytes before the tails kept in out and err
  // own_group: the processes of its group still running after the child ended, as
  // "pid N: command line", each ended since.
  std::vector<std::string> left_behind;
  long long peak_resident = 0;  // the child's largest resident memory in bytes; 0 if unknown
};

// The last `limit` bytes of a stream (all of them for 0), and how many came before them.
class StreamTail {
 public:
  StreamTail(std::string &into, std::size_t limit) : into_(into), limit_(limit) {}
  void append(const char *data, std::size_t n) {
    into_.append(data, n);
    // Trimmed once it holds twice the limit: each byte is moved at most once on average.
    if (limit_ && into_.size() >= 2 * limit_) {
      std::size_t cut = into_.size() - limit_;
      dropped_ += static_cast<long long>(cut);
      into_.erase(0, cut);
    }
  }
  // What is beyond the limit at the end is dropped too.
  long long finish() {
    if (limit_ && into_.size() > limit_) {
      dropped_ += static_cast<long long>(into_.size() - limit_);
      into_.erase(0, into_.size() - limit_);
    }
    return dropped_;
  }

 private:
  std::string &into_;
  std::size_t limit_;
  long long dropped_ = 0;
};

// Runs a program to its end and collects what it wrote, its standard input `input`. Returns
// once the child has ended, even if a process it started still holds its output open. Never
// throws for the child's sake: what went wrong is in the result. Safe to call from several
// threads at once.
ProcessEnd run_process(const ProcessSpec &spec);

// Standard output and error written byte for byte, line ends as "\n" as on every system (not
// turned into "\r\n" on Windows), so that a scenario written to standard output is the file.
void binary_standard_streams();

// Reads standard input to its end, then leaves the process an empty one: what a child is
// handed on it is gone before it loads anything.
std::string take_standard_input();

// The process's standard output as a stream of its own, for a child's report to its parent:
// whatever else writes to standard output from now on goes to standard error instead.
std::FILE *take_standard_output();

// From here on, the process is ended when the process that started it ends (on Windows the
// job object every child runs in does so already): a child whose parent was killed does not
// run on alone.
void end_with_parent();

// From here on, a crash ends the process at once, by its signal or exception code, without a
// dialog box or a debugger: what a parent that runs it as a child needs to see.
void end_quietly_on_crash();

// ---- What the process holds
// Bytes in use on the heap that malloc and operator new draw from.
long long heap_bytes();
// Bytes of address space the process has mapped for itself (on Windows its private bytes,
// the memory committed to it alone) and of memory resident in RAM.
long long mapped_bytes();
long long resident_bytes();
// What a child's environment needs so that its heap_bytes() counts live blocks alone: with
// glibc, its per-thread cache of freed blocks off, which it counts as in use (a few KiB that
// fill up over the first cycles of any workload, and then stay).
std::vector<std::pair<std::string, std::string>> exact_heap_environment();
// Hands what the allocator holds freed back to the system (and, under AddressSanitizer,
// empties its quarantine of freed blocks), so that the figures above tell live memory.
void release_free_memory();
// Open files (descriptors, or the system's handles).
int open_files();
// This process's id, and whether a process of this id runs.
long process_id();
bool process_running(long pid);
// Whether the file is this user's own (always so on Windows, whose temporary folder is the
// user's).
bool own_file(const std::filesystem::path &file);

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
  // The size and the bitmap are the Windows device context's; elsewhere only the token is.
  [[maybe_unused]] int width_, height_;
  void *handle_ = nullptr;
  [[maybe_unused]] void *bitmap_ = nullptr;
  [[maybe_unused]] void *previous_ = nullptr;
  [[maybe_unused]] std::uint32_t *bits_ = nullptr;
};

}  // namespace vk::host::platform

namespace vk::host::platform {
// Where the system functions that this layer stands in for, or passes on, report a module's
// calls: its HUD text calls (each returns what the host's own text function returns, for the
// system that has no GDI) and its library glue's look-ups of its exports. The module-facing
// interface sets them as the host's library loads; one not set records nothing (and on the
// system without GDI draws nothing).
struct ModuleCallRecorders {
  std::uint32_t (*text_colour)(void *dc, std::uint32_t colour) = nullptr;
  bool (*text_out)(void *dc, int x, int y, const char *text, int len) = nullptr;
  void (*proc_lookup)(void *instance, const char *name) = nullptr;
};
extern ModuleCallRecorders module_call_recorders;
}  // namespace vk::host::platform
