// Windows side of the engine bridge: LoadLibraryA's normal search, then the engine folder as
// the current directory for one more attempt.
#include <windows.h>

#include <new>
#include <vector>

#include "lexplatform.h"

const char kPathSeparator = '\\';
const char kEngineMark[] = "\\plugin";

void *engineopen(const char *enginefolder) {
  HMODULE lib = LoadLibraryA("zelrun.dll");
  if (lib) return reinterpret_cast<void *>(lib);
  // The buffer takes the whole current directory, so a long one is still restored exactly.
  DWORD need = GetCurrentDirectoryA(0, nullptr);
  if (need == 0) return nullptr;
  std::vector<char> cwd;
  try {
    cwd.resize(need + 1);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  DWORD got = GetCurrentDirectoryA(static_cast<DWORD>(cwd.size()), cwd.data());
  if (got == 0 || got >= cwd.size()) return nullptr;
  if (!SetCurrentDirectoryA(enginefolder)) return nullptr;
  lib = LoadLibraryA("zelrun.dll");
  SetCurrentDirectoryA(cwd.data());
  return reinterpret_cast<void *>(lib);
}
