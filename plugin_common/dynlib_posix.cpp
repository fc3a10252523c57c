// Opening libraries on POSIX systems: dlopen, with errors as text for pluginhost.
#include "dynlib.h"
#include <dlfcn.h>

#include <cstring>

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

// A name without a slash is looked up by the dynamic loader among the libraries already
// loaded and then in LD_LIBRARY_PATH, the caller's run path and the system's library folders;
// with a slash dlopen would take it relative to the current directory, hence the refusal.
void *dynopeninstalled(const char *name) {
  if (!name || !*name || std::strchr(name, '/')) return nullptr;
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void *dynopenfullpath(const char *path) {
  if (!path || path[0] != '/') return nullptr;
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
