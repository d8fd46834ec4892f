// The platform layer on Windows: LoadLibrary for module libraries, CreateProcess in a job
// object for child processes, and HUD text drawn by the system's GDI on a memory device
// context, with the module's two text calls recorded by the host on their way to gdi32.
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "host/platform/platform.h"

namespace vk::host::platform {

const char *const module_suffix = ".dll";
const char path_list_separator = ';';
ModuleCallRecorders module_call_recorders;

namespace {

COLORREF WINAPI recorded_SetTextColor(HDC dc, COLORREF colour) {
  if (auto record = module_call_recorders.text_colour) record(dc, colour);
  return SetTextColor(dc, colour);
}

// A call the host rejects (unknown device context, bad length) does not reach GDI.
BOOL WINAPI recorded_TextOutA(HDC dc, int x, int y, LPCSTR text, int len) {
  auto record = module_call_recorders.text_out;
  if (record && !record(dc, x, y, text, len)) return FALSE;
  return TextOutA(dc, x, y, text, len);
}

// Points every import slot of the module that holds `original` at `replacement`.
void redirect_import(HMODULE module, FARPROC original, void *replacement) {
  if (!original) return;
  auto *base = reinterpret_cast<BYTE *>(module);
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
  auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return;
  for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
       imp->Name; ++imp) {
    for (auto *slot = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
         slot->u1.Function; ++slot) {
      if (slot->u1.Function != reinterpret_cast<ULONG_PTR>(original)) continue;
      DWORD old = 0;
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old);
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
    }
  }
}

std::string last_error() {
  DWORD code = GetLastError();
  char *text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
  std::string message = text ? text : "";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message + " (error " + std::to_string(code) + ")";
}

}  // namespace

void *load_library(const std::filesystem::path &file, std::string &error) {
  // No dialog box for a missing dependency: the error goes to the caller.
  DWORD mode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &mode);
  HMODULE library = LoadLibraryW(file.c_str());
  if (!library) error = last_error();
  SetThreadErrorMode(mode, nullptr);
  if (!library) return nullptr;
  HMODULE gdi = GetModuleHandleW(L"gdi32.dll");
  if (gdi) {
    redirect_import(library, GetProcAddress(gdi, "SetTextColor"),
                    reinterpret_cast<void *>(&recorded_SetTextColor));
    redirect_import(library, GetProcAddress(gdi, "TextOutA"),
                    reinterpret_cast<void *>(&recorded_TextOutA));
  }
  return library;
}

void *library_symbol(void *library, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void unload_library(void *library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

bool library_loaded(const std::filesystem::path &file) {
  return GetModuleHandleW(file.c_str()) != nullptr;
}

namespace {

std::filesystem::path module_file(HMODULE module) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(name);
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace

std::filesystem::path host_file() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&host_file), &self))
    return {};
  return module_file(self);
}

std::filesystem::path program_file() {
  return module_file(nullptr);
}

namespace {

std::wstring wide(const std::string &s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// One argument as the child's CommandLineToArgvW (and the C runtime's parser) reads it back:
// in quotes when it is empty or holds blanks or quotes; a quote escaped by a backslash, and
// the backslashes before a quote (or before the closing one) doubled.
std::wstring quoted(const std::wstring &arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// The parent's environment block with `changes` set (names compared as Windows does, without
// case).
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>> &changes) {
  std::vector<std::wstring> names;
  for (const auto &change : changes) names.push_back(wide(change.first) + L"=");
  std::wstring block;
  if (wchar_t *env = GetEnvironmentStringsW()) {
    for (const wchar_t *e = env; *e; e += wcslen(e) + 1) {
      bool replaced = false;
      for (const std::wstring &name : names)
        replaced = replaced || _wcsnicmp(e, name.c_str(), name.size()) == 0;
      if (!replaced) block.append(e).push_back(L'\0');
    }
    FreeEnvironmentStringsW(env);
  }
  for (const auto &[name, value] : changes) block.append(wide(name + "=" + value)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// What an exit code that is an exception's code means.
const char *exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "integer division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return "array bounds exceeded";
    case EXCEPTION_IN_PAGE_ERROR:
      return "page error";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    case 0xC0000409:  // STATUS_STACK_BUFFER_OVERRUN, also raised by __fastfail
      return "fast fail";
    default:
      return "unhandled exception";
  }
}

// Reads a pipe to its end into `into`, on a thread of its own, keeping its tail.
std::thread drain(HANDLE pipe, std::string &into, std::size_t limit, long long &dropped) {
  return std::thread([pipe, &into, limit, &dropped] {
    StreamTail tail(into, limit);
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) tail.append(buf, n);
    dropped = tail.finish();
    CloseHandle(pipe);
  });
}

// The processes of the job but `except`, as "pid N: program".
std::vector<std::string> job_members(HANDLE job, DWORD except) {
  std::vector<std::string> out;
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[255];
  } ids{};
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr))
    return out;
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
    DWORD pid = static_cast<DWORD>(ids.list.ProcessIdList[i]);
    if (pid == except) continue;
    std::string name = "pid " + std::to_string(pid);
    bool console_host = false;
    if (HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
      wchar_t file[MAX_PATH];
      DWORD size = MAX_PATH;
      if (QueryFullProcessImageNameW(h, 0, file, &size)) {
        const std::filesystem::path image(file);
        name += ": " + image.string();
        // The system's console host, which it starts for every console child: not the child's.
        console_host = _wcsicmp(image.filename().c_str(), L"conhost.exe") == 0;
      }
      CloseHandle(h);
    }
    if (!console_host) out.push_back(name);
  }
  return out;
}

}  // namespace

ProcessEnd run_process(const ProcessSpec &spec) {
  ProcessEnd end;
  if (spec.input.size() > kProcessInputLimit) {
    end.error = "the input for " + spec.program.string() + " exceeds " +
                std::to_string(kProcessInputLimit) + " bytes";
    return end;
  }
  // A child inherits every inheritable handle of the process at its start, so two runners
  // starting children at once would hand each other's pipe ends to both children: one that
  // lives on would hold the other's output open. The inheritable handles exist only while
  // this lock is held, from their making until the child has its copies.
  static std::mutex starting;
  std::unique_lock<std::mutex> lock(starting);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  HANDLE in_read = nullptr, in_write = nullptr;
  auto close_pipes = [&] {
    for (HANDLE h : {out_read, out_write, err_read, err_write, in_read, in_write})
      if (h) CloseHandle(h);
  };
  if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !CreatePipe(&err_read, &err_write, &inherit, 0) ||
      (!spec.input.empty() &&
       !CreatePipe(&in_read, &in_write, &inherit, static_cast<DWORD>(kProcessInputLimit)))) {
    end.error = "cannot make a pipe: " + last_error();
    close_pipes();
    return end;
  }
  // The parent's ends stay with the parent.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = INVALID_HANDLE_VALUE;
  if (spec.input.empty()) {
    input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                        OPEN_EXISTING, 0, nullptr);
  } else {
    // Within the pipe's buffer: written whole before the child starts.
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    WriteFile(in_write, spec.input.data(), static_cast<DWORD>(spec.input.size()), &written,
              nullptr);
    CloseHandle(in_write);
    in_write = nullptr;
    input = in_read;
    in_read = nullptr;
  }
  HANDLE output = out_write;
  if (!spec.stdout_file.empty()) {
    output =
        CreateFileW(spec.stdout_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
      end.error = "cannot open " + spec.stdout_file.string() + ": " + last_error();
      close_pipes();
      if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
      return end;
    }
  }

  std::wstring command = quoted(spec.program.wstring());
  for (const std::string &arg : spec.arguments) command += L" " + quoted(wide(arg));
  std::wstring environment = environment_block(spec.environment);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input == INVALID_HANDLE_VALUE ? nullptr : input;
  startup.hStdOutput = output;
  startup.hStdError = err_write;
  PROCESS_INFORMATION info{};
  std::fflush(nullptr);
  // Started suspended, so that it is in the job before it can start children of its own.
  // ERROR_INTERNAL_ERROR is transient: Wine gives it under load, while another process is
  // being set up; a few tries a little apart get past it. Any other error is final.
  BOOL ok = FALSE;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(50u << attempt);
    ok = CreateProcessW(
        spec.program.c_str(), command.data(), nullptr, nullptr, TRUE,
        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
        spec.working_directory.empty() ? nullptr : spec.working_directory.c_str(), &startup, &info);
    if (ok || GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (!ok) end.error = "cannot run " + spec.program.string() + ": " + last_error();
  // The child holds its own copies now; the pipes end when it does.
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (output && output != out_write) CloseHandle(output);
  CloseHandle(out_write);
  CloseHandle(err_write);
  lock.unlock();
  std::string discarded;
  std::thread out_reader = drain(out_read, spec.stdout_file.empty() ? end.out : discarded,
                                 spec.output_limit, end.out_dropped),
              err_reader = drain(err_read, end.err, spec.output_limit, end.err_dropped);
  if (!ok) {
    out_reader.join();
    err_reader.join();
    return end;
  }
  end.started = true;
  // Every child runs in a job, which ends whatever it started along with it.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(job, info.hProcess);
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long long>(spec.time_limit * 1000));
  while (WaitForSingleObject(info.hProcess, 20) == WAIT_TIMEOUT) {
    if (spec.stop && spec.stop())
      end.stopped = true;
    else if (spec.time_limit > 0 && std::chrono::steady_clock::now() >= deadline)
      end.timed_out = true;
    else
      continue;
    if (!job || !TerminateJobObject(job, 1)) TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, INFINITE);
    break;
  }
  if (job) {
    if (spec.own_group) {
      const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(kGroupSettle * 1000);
      while (!(end.left_behind = job_members(job, info.dwProcessId)).empty() &&
             GetTickCount64() < until)
        Sleep(10);
    }
    CloseHandle(job);  // ends whatever the child started and left running
  }
  out_reader.join();
  err_reader.join();
  PROCESS_MEMORY_COUNTERS memory{};
  if (K32GetProcessMemoryInfo(info.hProcess, &memory, sizeof memory))
    end.peak_resident = static_cast<long long>(memory.PeakWorkingSetSize);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  if (end.timed_out || end.stopped) return end;
  // An unhandled exception ends a process with the exception's code, an NTSTATUS of error
  // severity; a program's own exit codes are small.
  if ((code & 0xC0000000u) == 0xC0000000u) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    end.crash = std::string("exception ") + hex + " (" + exception_name(code) + ")";
  } else {
    end.exited = true;
    end.exit_code = static_cast<int>(code);
  }
  return end;
}

void binary_standard_streams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string take_standard_input() {
  _setmode(_fileno(stdin), _O_BINARY);
  std::string in;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) in.append(buf, n);
  if (!std::freopen("NUL", "rb", stdin)) std::fclose(stdin);
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  return in;
}

std::FILE *take_standard_output() {
  std::fflush(stdout);
  int own = _dup(_fileno(stdout));
  if (own < 0) return stdout;
  _dup2(_fileno(stderr), _fileno(stdout));
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  std::FILE *stream = _fdopen(own, "wb");
  return stream ? stream : stdout;
}

// The job object of run_process ends the child with its parent.
void end_with_parent() {}

void end_quietly_on_crash() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // The error mode keeps Windows' own dialog away; Wine starts its debugger regardless, a
  // process heavy enough to make the next process's start fail. A filter of our own ends
  // the process first, with the exception's code as its exit code, as an unhandled
  // exception would.
  SetUnhandledExceptionFilter([](EXCEPTION_POINTERS *exception) -> LONG {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
  });
}

long long heap_bytes() {
  long long used = 0;
  _HEAPINFO entry{};
  while (_heapwalk(&entry) == _HEAPOK)
    if (entry._useflag == _USEDENTRY) used += static_cast<long long>(entry._size);
  return used;
}

long long mapped_bytes() {
  PROCESS_MEMORY_COUNTERS_EX memory{};
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(),
                               reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&memory), sizeof memory))
    return 0;
  return static_cast<long long>(memory.PrivateUsage);
}

long long resident_bytes() {
  PROCESS_MEMORY_COUNTERS memory{};
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) return 0;
  return static_cast<long long>(memory.WorkingSetSize);
}

// The C runtime's heap has no cache of freed blocks that it counts as in use.
std::vector<std::pair<std::string, std::string>> exact_heap_environment() {
  return {};
}

void release_free_memory() {
  _heapmin();
}

int open_files() {
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
}

long process_id() {
  return static_cast<long>(GetCurrentProcessId());
}

bool process_running(long pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
  bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return running;
}

bool own_file(const std::filesystem::path &) {
  return true;
}

// Beyond an 8K screen's worth of pixels (133 MB a frame) the module draws on the device
// context's own one-pixel bitmap and nothing is kept.
constexpr long long kMaxHudPixels = 7680LL * 4320LL;

HudSurface::HudSurface(int width, int height) : width_(width), height_(height) {
  HDC dc = CreateCompatibleDC(nullptr);
  handle_ = dc;
  if (!dc || width <= 0 || height <= 0) return;
  if (static_cast<long long>(width) * height > kMaxHudPixels) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return;  // out of memory: as above
  bitmap_ = bitmap;
  bits_ = static_cast<std::uint32_t *>(bits);
  previous_ = SelectObject(dc, bitmap);
  // A HUD overlays the view: text without a background box.
  SetBkMode(dc, TRANSPARENT);
}

HudSurface::~HudSurface() {
  HDC dc = static_cast<HDC>(handle_);
  if (previous_) SelectObject(dc, static_cast<HGDIOBJ>(previous_));
  if (bitmap_) DeleteObject(static_cast<HGDIOBJ>(bitmap_));
  if (dc) DeleteDC(dc);
}

std::vector<std::uint32_t> HudSurface::pixels() const {
  if (!bits_) return {};
  GdiFlush();
  std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  std::vector<std::uint32_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t p = bits_[i];  // 0x00RRGGBB in a DIB
    out[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
  return out;
}

}  // namespace vk::host::platform
