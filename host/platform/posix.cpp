// The platform layer on POSIX systems: dlopen for module libraries, posix_spawn for child
// processes, and the host's own stand-ins for the two Windows pieces the modules call (export
// lookup and HUD text).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "frame/api/api.h"
#include "host/platform/platform.h"

#ifdef __has_feature
#if __has_feature(address_sanitizer)
#define VK_ASAN 1
#endif
#endif
#ifdef __SANITIZE_ADDRESS__
#define VK_ASAN 1
#endif
#ifdef VK_ASAN
// The sanitizer's allocator holds the heap; its interface header is not installed with gcc.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

extern char **environ;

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

bool library_loaded(const std::filesystem::path &file) {
  void *still = dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY);
  if (still) dlclose(still);
  return still != nullptr;
}

std::filesystem::path program_file() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

std::filesystem::path host_file() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&host_file), &info) && info.dli_fname)
    return std::filesystem::absolute(info.dli_fname);
  return {};
}

namespace {

// The parent's environment with `changes` set.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>> &changes) {
  std::vector<std::string> out;
  for (char **e = environ; e && *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto &[name, value] : changes)
      replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) out.push_back(entry);
  }
  for (const auto &[name, value] : changes) out.push_back(name + "=" + value);
  return out;
}

std::vector<char *> pointers(std::vector<std::string> &strings) {
  std::vector<char *> out;
  for (std::string &s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ProcessEnd run_process(const ProcessSpec &spec) {
  ProcessEnd end;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    end.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return end;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    end.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return end;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (spec.stdout_file.empty())
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, spec.stdout_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> args{spec.program.string()};
  args.insert(args.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<std::string> env = child_environment(spec.environment);
  std::vector<char *> argv = pointers(args), envp = pointers(env);
  std::fflush(nullptr);  // nothing buffered reaches the child's output
  pid_t pid = -1;
  int failed = posix_spawn(&pid, spec.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (failed) {
    end.error = "cannot run " + spec.program.string() + ": " + std::strerror(failed);
    close(out[0]);
    close(err[0]);
    return end;
  }
  end.started = true;

  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<long long>(spec.time_limit * 1000));
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string *into[2] = {&end.out, &end.err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    int wait_ms = -1;
    if (spec.time_limit > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0 && !end.timed_out && spec.grace_time > 0) {
        kill(pid, SIGTERM);
        end.timed_out = true;
        deadline += std::chrono::milliseconds(static_cast<long long>(spec.grace_time * 1000));
        continue;
      }
      if (left <= 0) {
        kill(pid, SIGKILL);
        end.timed_out = true;
        break;
      }
      wait_ms = static_cast<int>(std::min<long long>(left, 1000));
    }
    if (poll(fds, 2, wait_ms) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;  // poll skips it from now on
        --open;
      }
    }
  }
  for (pollfd &p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return end;
  if (WIFEXITED(status)) {
    end.exited = !end.timed_out;
    end.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status) && !end.timed_out) {
    int sig = WTERMSIG(status);
    end.crash = "signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  }
  return end;
}

// Already so.
void binary_standard_streams() {}

std::FILE *take_standard_output() {
  std::fflush(stdout);
  int own = dup(1);
  if (own < 0) return stdout;
  dup2(2, 1);
  std::FILE *stream = fdopen(own, "w");
  return stream ? stream : stdout;
}

// A signal already ends a process at once.
void end_quietly_on_crash() {}

long long heap_bytes() {
#ifdef VK_ASAN
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  struct mallinfo2 mi = mallinfo2();
  return static_cast<long long>(mi.uordblks + mi.hblkhd);
#endif
}

int open_files() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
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
