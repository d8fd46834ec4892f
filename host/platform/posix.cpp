// The platform layer on POSIX systems: dlopen for module libraries, posix_spawn for child
// processes, and the host's own stand-ins for the two Windows pieces the modules call (export
// lookup and HUD text).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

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
extern "C" void __sanitizer_purge_allocator();
#else
#include <malloc.h>
#endif

extern char **environ;

namespace vk::host::platform {

const char *const module_suffix = ".so";
const char path_list_separator = ':';
ModuleCallRecorders module_call_recorders;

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

namespace {

// The name of the environment variable that marks the processes of a child's group.
constexpr const char *kGroupMark = "VK_PROCESS_GROUP";

std::string read_small_file(const std::string &file) {
  std::string out;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0 && out.size() < (1u << 20);)
    out.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return out;
}

// The running (not yet ended) processes of process group `group`, or whose environment holds
// the entry `mark`, but for `except`: pid and command line. Read from /proc; none where there is
// none.
std::vector<std::pair<pid_t, std::string>> group_members(pid_t group, const std::string &mark,
                                                         pid_t except) {
  std::vector<std::pair<pid_t, std::string>> out;
  DIR *d = opendir("/proc");
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    char *rest = nullptr;
    long pid = std::strtol(e->d_name, &rest, 10);
    if (pid <= 0 || *rest || pid == except) continue;
    const std::string dir = std::string("/proc/") + e->d_name;
    // stat: "pid (comm) state ppid pgrp ...", comm in parentheses that may hold anything.
    std::string stat = read_small_file(dir + "/stat");
    std::size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) continue;
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (std::sscanf(stat.c_str() + close_paren + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3 ||
        state == 'Z' || state == 'X')
      continue;
    bool member = pgrp == group;
    if (!member) {
      const std::string env = read_small_file(dir + "/environ");
      for (std::size_t at = 0; at < env.size() && !member;) {
        std::size_t next = std::min(env.find('\0', at), env.size());
        member = env.compare(at, next - at, mark) == 0;
        at = next + 1;
      }
    }
    if (!member) continue;
    std::string command = read_small_file(dir + "/cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    while (!command.empty() && command.back() == ' ') command.pop_back();
    if (command.empty())
      command = stat.substr(stat.find('(') + 1, close_paren - stat.find('(') - 1);
    out.emplace_back(static_cast<pid_t>(pid), command);
  }
  closedir(d);
  return out;
}

// Ends what is left of a child's group: stopped first, so that none of it starts more while
// it is looked for, then killed. Returns what was found running. A process that ends on its
// own within `settle` seconds of the child is not left behind: a helper the child's runtime
// started and that quits when the child's pipes close (a sanitizer's symbolizer) is one.
std::vector<std::string> end_group(pid_t group, const std::string &mark, double settle) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(settle * 1000));
  while (!group_members(group, mark, group).empty()) {
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> found;
  std::vector<pid_t> stopped;
  kill(-group, SIGSTOP);
  for (int round = 0; round < 50; ++round) {
    bool more = false;
    for (const auto &[pid, command] : group_members(group, mark, group)) {
      if (std::find(stopped.begin(), stopped.end(), pid) != stopped.end()) continue;
      kill(pid, SIGSTOP);
      stopped.push_back(pid);
      found.push_back("pid " + std::to_string(pid) + ": " + command);
      more = true;
    }
    if (!more) break;
  }
  kill(-group, SIGKILL);
  for (pid_t pid : stopped) kill(pid, SIGKILL);
  return found;
}

// A mark no other run shares: this process, a counter and the time.
std::string new_mark() {
  static std::atomic<unsigned long> counter{0};
  return std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

ProcessEnd run_process(const ProcessSpec &spec) {
  ProcessEnd end;
  if (spec.input.size() > kProcessInputLimit) {
    end.error = "the input for " + spec.program.string() + " exceeds " +
                std::to_string(kProcessInputLimit) + " bytes";
    return end;
  }
  int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
  auto close_all = [&] {
    for (int *p : {out, err, in})
      for (int i = 0; i < 2; ++i)
        if (p[i] >= 0) close(p[i]), p[i] = -1;
  };
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
      (!spec.input.empty() && pipe2(in, O_CLOEXEC) != 0)) {
    end.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close_all();
    return end;
  }
  // The input fits the pipe's buffer, so it is written whole before the child starts, and a
  // child that never reads it cannot block this process.
  if (!spec.input.empty()) {
    if (write(in[1], spec.input.data(), spec.input.size()) !=
        static_cast<ssize_t>(spec.input.size())) {
      end.error = std::string("cannot write the child's input: ") + std::strerror(errno);
      close_all();
      return end;
    }
    close(in[1]);
    in[1] = -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (spec.input.empty())
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (spec.stdout_file.empty())
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, spec.stdout_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  // Nothing this process holds open reaches the child but its three streams (what a caller
  // left inheritable included).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  // Last, so that the files above and a relative program name are this process's.
  const std::filesystem::path program =
      spec.working_directory.empty() ? spec.program : std::filesystem::absolute(spec.program);
  if (!spec.working_directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, spec.working_directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  std::vector<std::pair<std::string, std::string>> changes = spec.environment;
  const std::string mark = spec.own_group ? new_mark() : "";
  if (spec.own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    changes.emplace_back(kGroupMark, mark);
  }
  std::vector<std::string> args{spec.program.string()};
  args.insert(args.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<std::string> env = child_environment(changes);
  std::vector<char *> argv = pointers(args), envp = pointers(env);
  std::fflush(nullptr);  // nothing buffered reaches the child's output
  pid_t pid = -1;
  int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  close(err[1]);
  out[1] = err[1] = -1;
  if (in[0] >= 0) close(in[0]), in[0] = -1;
  if (failed) {
    end.error = "cannot run " + spec.program.string() + ": " + std::strerror(failed);
    close_all();
    return end;
  }
  end.started = true;
  const std::string group_mark = std::string(kGroupMark) + "=" + mark;

  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(static_cast<long long>(spec.time_limit * 1000));
  Clock::time_point kill_at{};
  bool ending = false, killed = false;
  // Ends the child (its group, if it has one): asked first when there is a grace time.
  auto signal_child = [&](int sig) { kill(spec.own_group ? -pid : pid, sig); };
  auto end_child = [&] {
    if (ending) return;
    ending = true;
    if (spec.grace > 0) {
      signal_child(SIGTERM);
      kill_at = Clock::now() + std::chrono::milliseconds(static_cast<long long>(spec.grace * 1000));
    } else {
      signal_child(SIGKILL);
      killed = true;
    }
  };

  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  StreamTail tails[2] = {{end.out, spec.output_limit}, {end.err, spec.output_limit}};
  int open_pipes = 2;
  char buf[65536];
  // Reads what one pipe holds; false when there is nothing more now (or ever).
  auto read_ready = [&](int i) {
    for (;;) {
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        tails[i].append(buf, static_cast<std::size_t>(n));
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return false;
      close(fds[i].fd);
      fds[i].fd = -1;  // poll skips it from now on
      --open_pipes;
      return false;
    }
  };
  // The child has ended: seen, not yet reaped, so that its id still names its group.
  auto child_ended = [&] {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  };
  auto enforce_limits = [&] {
    if (!ending && spec.stop && spec.stop()) {
      end.stopped = true;
      end_child();
    }
    if (!ending && spec.time_limit > 0 && Clock::now() >= deadline) {
      end.timed_out = true;
      end_child();
    }
    if (ending && !killed && Clock::now() >= kill_at) {
      signal_child(SIGKILL);
      killed = true;
    }
  };
  // Once the child has ended, what it wrote is in the pipes, and whatever else holds them
  // open is not waited for.
  bool ended = false;
  while (open_pipes > 0 && !(ended = child_ended())) {
    enforce_limits();
    if (poll(fds, 2, 20) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i)
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) read_ready(i);
  }
  for (pollfd &p : fds) {
    if (p.fd < 0) continue;
    if (ended) {
      fcntl(p.fd, F_SETFL, fcntl(p.fd, F_GETFL) | O_NONBLOCK);
      while (p.fd >= 0 && read_ready(static_cast<int>(&p - fds))) {
      }
    }
    if (p.fd >= 0) close(p.fd);
  }
  end.out_dropped = tails[0].finish();
  end.err_dropped = tails[1].finish();
  // The pipes may have closed before the child ended: wait for it within the limits.
  while (!child_ended()) {
    enforce_limits();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (spec.own_group) end.left_behind = end_group(pid, group_mark, kGroupSettle);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) return end;
  end.peak_resident = static_cast<long long>(usage.ru_maxrss) * 1024;
  const bool ended_here = end.timed_out || end.stopped;
  if (WIFEXITED(status)) {
    end.exited = !ended_here;
    end.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status) && !ended_here) {
    int sig = WTERMSIG(status);
    end.crash = "signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  }
  return end;
}

// Already so.
void binary_standard_streams() {}

std::string take_standard_input() {
  std::string in;
  char buf[4096];
  for (ssize_t n; (n = read(0, buf, sizeof buf)) != 0;) {
    if (n > 0)
      in.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  int empty = open("/dev/null", O_RDONLY);
  if (empty >= 0) {
    dup2(empty, 0);
    if (empty != 0) close(empty);
  }
  return in;
}

std::FILE *take_standard_output() {
  std::fflush(stdout);
  int own = dup(1);
  if (own < 0) return stdout;
  dup2(2, 1);
  std::FILE *stream = fdopen(own, "w");
  return stream ? stream : stdout;
}

void end_with_parent() {
#ifdef __linux__
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(137);  // it ended before the request was made
#endif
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

namespace {

// Pages of the process: its mapped size and its resident set, from /proc/self/statm.
std::pair<long long, long long> statm_bytes() {
  long long size = 0, resident = 0;
  std::string statm = read_small_file("/proc/self/statm");
  std::sscanf(statm.c_str(), "%lld %lld", &size, &resident);
  const long long page = sysconf(_SC_PAGESIZE);
  return {size * page, resident * page};
}

}  // namespace

long long mapped_bytes() {
  return statm_bytes().first;
}

long long resident_bytes() {
  return statm_bytes().second;
}

std::vector<std::pair<std::string, std::string>> exact_heap_environment() {
#ifdef __GLIBC__
  const char *tunables = std::getenv("GLIBC_TUNABLES");
  std::string value = tunables && *tunables ? std::string(tunables) + ":" : "";
  return {{"GLIBC_TUNABLES", value + "glibc.malloc.tcache_count=0"}};
#else
  return {};
#endif
}

void release_free_memory() {
#ifdef VK_ASAN
  __sanitizer_purge_allocator();
#else
  malloc_trim(0);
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

long process_id() {
  return static_cast<long>(getpid());
}

bool process_running(long pid) {
  return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool own_file(const std::filesystem::path &file) {
  struct stat st {};
  return lstat(file.c_str(), &st) == 0 && st.st_uid == geteuid();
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
  if (auto record = vk::host::platform::module_call_recorders.proc_lookup) record(hModule, name);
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
  auto record = vk::host::platform::module_call_recorders.text_colour;
  return record ? record(hdc, color) : 0;
}

BOOL TextOutA(HDC hdc, int x, int y, const char *text, int len) {
  auto record = vk::host::platform::module_call_recorders.text_out;
  return record && record(hdc, x, y, text, len) ? 1 : 0;
}

}  // extern "C"
