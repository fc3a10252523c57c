// POSIX side of the engine bridge. dlopen never searches the current directory for a bare
// name, so the second attempt names the file in the engine folder as "./zelrun.dll" after
// switching there.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "lexplatform.h"

const char kPathSeparator = '/';
const char kEngineMark[] = "/plugin";

namespace {

// The current directory, however long it is; false when it cannot be had.
bool currentdirectory(std::vector<char> &dir) {
  dir.resize(260);
  while (!getcwd(dir.data(), dir.size())) {
    if (errno != ERANGE) return false;
    dir.resize(dir.size() * 2);
  }
  return true;
}

}  // namespace

void *engineopen(const char *enginefolder) {
  void *lib = dlopen("zelrun.dll", RTLD_NOW | RTLD_LOCAL);
  if (lib) return lib;
  std::vector<char> cwd;
  try {
    if (!currentdirectory(cwd)) return nullptr;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  if (chdir(enginefolder) != 0) return nullptr;
  lib = dlopen("./zelrun.dll", RTLD_NOW | RTLD_LOCAL);
  if (chdir(cwd.data()) != 0) {
    // The old directory is gone; there is nothing better to go back to.
  }
  return lib;
}
