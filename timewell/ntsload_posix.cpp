// Opens libtimewell-nts.so from the plug-in's own folder on the first "nts://" text and keeps
// it for the process's life (RTLD_NODELETE): OpenSSL, once started, cannot be unloaded, and a
// plug-in unloaded and loaded again finds it already there. A failed open is tried again on
// the next text, so that a moment without memory does not end authenticated time for good.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <mutex>

#include "ntsload.h"

namespace {

struct ntsentries {
  ntsstate *(*make)();
  void (*free)(ntsstate *);
  int (*exchange)(ntsstate *, sntpquery *, const char *, int);
};

std::mutex g_lock;
ntsentries g_entries;   // all set, or none
bool g_open = false;

const char kModule[] = "libtimewell-nts.so";

// The module's path: the folder of this library's real file (the host may have opened it
// through the "timewell.dll" link), then the module's name.
bool modulepath(char *out, std::size_t size) {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&ntsstatemake), &info) || !info.dli_fname) return false;
  char real[PATH_MAX];
  if (!realpath(info.dli_fname, real)) return false;
  char *slash = std::strrchr(real, '/');
  if (!slash) return false;
  std::size_t folder = static_cast<std::size_t>(slash - real) + 1;
  if (folder + sizeof kModule > size) return false;
  std::memcpy(out, real, folder);
  std::memcpy(out + folder, kModule, sizeof kModule);
  return true;
}

bool openmodule() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_open) return true;
  char path[PATH_MAX];
  if (!modulepath(path, sizeof path)) return false;
  void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) return false;
  ntsentries e;
  e.make = reinterpret_cast<ntsstate *(*)()>(dlsym(lib, "timewellnts_make"));
  e.free = reinterpret_cast<void (*)(ntsstate *)>(dlsym(lib, "timewellnts_free"));
  e.exchange = reinterpret_cast<int (*)(ntsstate *, sntpquery *, const char *, int)>(dlsym(lib, "timewellnts_exchange"));
  if (!e.make || !e.free || !e.exchange) {
    dlclose(lib);
    return false;
  }
  g_entries = e;
  g_open = true;
  return true;
}

}  // namespace

ntsstate *ntsstatemake() { return openmodule() ? g_entries.make() : nullptr; }

// A state exists only once the module is open, and the module is never closed.
void ntsstatefree(ntsstate *state) {
  if (state) g_entries.free(state);
}

int ntsstateexchange(ntsstate *state, sntpquery &q, const char *text, int setclock) {
  return g_entries.exchange(state, &q, text, setclock);
}
