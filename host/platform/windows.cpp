// The platform layer on Windows: LoadLibrary for module libraries, and HUD text drawn by the
// system's GDI on a memory device context, with the module's two text calls recorded by the
// host on their way to gdi32.
#include <windows.h>

#include "host/platform/platform.h"

namespace vk::host::platform {

const char *const module_suffix = ".dll";
const char path_list_separator = ';';

namespace {

COLORREF WINAPI recorded_SetTextColor(HDC dc, COLORREF colour) {
  record_text_colour(dc, colour);
  return SetTextColor(dc, colour);
}

// A call the host rejects (unknown device context, bad length) does not reach GDI.
BOOL WINAPI recorded_TextOutA(HDC dc, int x, int y, LPCSTR text, int len) {
  if (!record_text_out(dc, x, y, text, len)) return FALSE;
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

std::filesystem::path host_file() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&host_file), &self))
    return {};
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(self, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(name);
    }
    name.resize(name.size() * 2);
  }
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
