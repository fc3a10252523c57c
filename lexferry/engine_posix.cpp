// POSIX side of the engine bridge: the dynamic loader's search for the bare name, then the
// engine folder's file by its full path, loaded with that folder as the current directory.
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "dynlib.h"
#include "lexplatform.h"

const char kPathSeparator = '/';
const char kPathSeparators[] = "/";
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
  if (void *lib = dynopeninstalled("zelrun.dll")) return lib;
  if (!*enginefolder) return nullptr;
  std::vector<char> cwd;
  std::string file;
  try {
    if (!currentdirectory(cwd)) return nullptr;
    // A host that passes "." names the current directory: it is fixed here, before the
    // directory changes, and the library is then named by its full path.
    if (enginefolder[0] != '/') file = std::string(cwd.data()) + '/';
    file += enginefolder;
    file += "/zelrun.dll";
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  if (chdir(enginefolder) != 0) return nullptr;
  void *lib = dynopenfullpath(file.c_str());
  if (chdir(cwd.data()) != 0) {
    // The old directory is gone; there is nothing better to go back to.
  }
  return lib;
}
