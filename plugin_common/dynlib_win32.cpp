#include "dynlib.h"
#include <windows.h>
#include <cstdio>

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
