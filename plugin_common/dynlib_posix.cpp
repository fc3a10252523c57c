// Opening a plug-in from a POSIX host (pluginhost): dlopen, with errors as text.
#include "dynlib.h"
#include <dlfcn.h>

// Lazy binding: a plug-in pulls in libcurl and some thirty libraries behind it, and binding
// every function of all of them up front (RTLD_NOW) took more time than the whole rest of a
// request (README, Performance). Symbol versions are still checked when the file is opened,
// and the plug-ins are linked with --no-undefined, so a plug-in that opens has what it calls.
void *dynopen(const char *path, std::string *error) {
  void *lib = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
  if (!lib && error) {
    const char *why = dlerror();
    *error = why ? why : "unknown error";
  }
  return lib;
}

void *dynsym(void *lib, const char *name) { return dlsym(lib, name); }

void dynclose(void *lib) {
  if (lib) dlclose(lib);
}
