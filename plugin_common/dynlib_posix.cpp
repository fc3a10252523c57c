#include "dynlib.h"
#include <dlfcn.h>

void *dynopen(const char *path, std::string *error) {
  void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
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
