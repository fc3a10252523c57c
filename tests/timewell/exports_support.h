// Loading the built time plug-in the way a host does, for the export tests.
#pragma once
#include <cstring>
#include <string>

#include "dynlib.h"
#include "hostblock.h"

typedef int (*loadfn)(char *, long);
typedef char *(*requestfn)(char *, long *);
typedef int (*unloadfn)();

inline char *block(const std::string &s) {
  char *b = hostalloc(s.size());
  std::memcpy(b, s.data(), s.size());
  return b;
}

inline std::string pluginpath() {
  std::string p = PLUGIN_PATH;
#ifdef _WIN32
  for (char &c : p)
    if (c == '/') c = '\\';
#endif
  return p;
}

