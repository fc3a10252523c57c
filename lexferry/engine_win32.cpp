// Windows side of the engine bridge: the engine where Windows has it installed (loaded
// already, beside the host program, in the system folder), then the engine folder's file by
// its full path, loaded with that folder as the current directory.
#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "dynlib.h"
#include "lexferry.h"
#include "lexplatform.h"

const char kPathSeparator = '\\';
const char kPathSeparators[] = "\\/";
const char kEngineMark[] = "\\plugin";

namespace {

// A text that a call writes into a buffer of a given size (the current directory, a full
// path), however long it is; "" when the call fails.
template <class Call>
std::string buffered(Call call) {
  DWORD need = call(0, nullptr);
  while (need != 0) {
    std::vector<char> text(need + 1);
    DWORD got = call(static_cast<DWORD>(text.size()), text.data());
    if (got == 0) break;
    if (got < text.size()) return std::string(text.data(), got);
    need = got;   // it grew meanwhile
  }
  return std::string();
}

}  // namespace

void *engineopen(const char *enginefolder) {
  if (void *lib = dynopeninstalled("zelrun.dll")) return lib;
  std::string cwd, folder;
  try {
    cwd = buffered([](DWORD n, char *b) { return GetCurrentDirectoryA(n, b); });
    // A relative engine folder is fixed against the current directory before that changes.
    folder = buffered([enginefolder](DWORD n, char *b) { return GetFullPathNameA(enginefolder, n, b, nullptr); });
    if (cwd.empty() || folder.empty()) return nullptr;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  if (!SetCurrentDirectoryA(folder.c_str())) return nullptr;
  void *lib = nullptr;
  try {
    lib = dynopenfullpath((withoutseparator(folder) + "\\zelrun.dll").c_str());
  } catch (const std::bad_alloc &) {
  }
  SetCurrentDirectoryA(cwd.c_str());
  return lib;
}
