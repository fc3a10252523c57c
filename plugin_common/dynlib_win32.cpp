// Opening libraries on Windows. LoadLibrary with a bare name searches the current directory
// and every PATH folder, places that other users and downloads can reach, so the plug-ins'
// own loads go through dynopeninstalled and dynopenfullpath instead.
#include "dynlib.h"
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

void *dynopen(const char *path, std::string *error) {
  HMODULE lib = LoadLibraryA(path);
  if (!lib && error) {
    char text[64];
    std::snprintf(text, sizeof text, "Windows error %lu", GetLastError());
    *error = text;
  }
  return reinterpret_cast<void *>(lib);
}

void *dynsym(void *lib, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

void dynclose(void *lib) {
  if (lib) FreeLibrary(static_cast<HMODULE>(lib));
}

namespace {

// A folder as the system reports it through a call that takes a buffer and its size; ""
// when the call fails.
template <class Call>
std::wstring systemtext(Call call) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = call(&text[0], static_cast<DWORD>(text.size()));
    if (n == 0) return std::wstring();
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(text.size() * 2);   // cut short: try again with more room
  }
}

void *loadfrom(const std::wstring &folder, const char *name) {
  if (folder.empty()) return nullptr;
  wchar_t wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH)) return nullptr;
  std::wstring path = folder;
  if (path.back() != L'\\') path += L'\\';
  path += wide;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void *dynopeninstalled(const char *name) {
  if (!name || !*name || std::strpbrk(name, "\\/:")) return nullptr;
  // Already in the process: taken with a reference of its own, so that the caller's dynclose
  // leaves whoever loaded it first with theirs.
  HMODULE lib = nullptr;
  if (GetModuleHandleExA(0, name, &lib)) return lib;
  // Systems that have AddDllDirectory have the search flags as well (Windows 8 on, Windows 7
  // with its update); they also keep the library's own imports to these two places.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel && GetProcAddress(kernel, "AddDllDirectory"))
    return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Older systems: the same two folders by full path.
  try {
    std::wstring program = systemtext([](wchar_t *b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); });
    std::size_t cut = program.find_last_of(L'\\');
    program.resize(cut == std::wstring::npos ? 0 : cut);
    if (void *found = loadfrom(program, name)) return found;
    return loadfrom(systemtext([](wchar_t *b, DWORD n) { return GetSystemDirectoryW(b, n); }), name);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void *dynopenfullpath(const char *path) {
  if (!path) return nullptr;
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
               path[1] == ':' && separator(path[2]);
  bool unc = separator(path[0]) && separator(path[1]);
  if (!drive && !unc) return nullptr;
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
