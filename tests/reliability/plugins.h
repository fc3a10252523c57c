// Plug-ins loaded by path exactly as a host loads them, with their exports found by name and
// blocks handed over as the host contract says (the receiver frees), for the reliability runs.
#pragma once
#include <climits>
#include <cstring>
#include <string>

#include "dynlib.h"
#include "hostblock.h"

// Every call into a plug-in goes through around(). The memory-failure runs define
// PLUGIN_CALL_ARMED to arm the failing heap around exactly that call.
#ifdef PLUGIN_CALL_ARMED
template <class F>
auto around(F f) -> decltype(f());
#else
template <class F>
auto around(F f) -> decltype(f()) {
  return f();
}
#endif

inline std::string hostpath(std::string p) {
#ifdef _WIN32
  p = "Z:" + p;   // the build tree under Wine
  for (char &c : p)
    if (c == '/') c = '\\';
#endif
  return p;
}

// A host block holding the bytes; null only when the host itself is out of memory.
inline char *block(const std::string &s) {
  char *b = hostalloc(s.size());
  if (b) std::memcpy(b, s.data(), s.size());
  return b;
}

// A SAORI/1.0 plug-in.
struct saori {
  void *lib = nullptr;
  int (*load)(char *, long) = nullptr;
  char *(*request)(char *, long *) = nullptr;
  int (*unload)() = nullptr;
  explicit saori(const char *path) {
    std::string why;
    lib = dynopen(hostpath(path).c_str(), &why);
    if (!lib) return;
    load = reinterpret_cast<int (*)(char *, long)>(dynsym(lib, "load"));
    request = reinterpret_cast<char *(*)(char *, long *)>(dynsym(lib, "request"));
    unload = reinterpret_cast<int (*)()>(dynsym(lib, "unload"));
  }
  ~saori() { dynclose(lib); }
  saori(const saori &) = delete;
  saori &operator=(const saori &) = delete;
  int folder(const std::string &path) {
    char *b = block(path);
    return around([&] { return load(b, static_cast<long>(path.size())); });
  }
  // Sends bytes with the given length (bytes.size() when len is LONG_MAX); "<null>" when
  // the plug-in gave no answer (then the length it wrote back must be 0).
  std::string ask(const std::string &bytes, long len = LONG_MAX) {
    long n = len == LONG_MAX ? static_cast<long>(bytes.size()) : len;
    char *b = block(bytes);
    char *a = around([&] { return request(b, &n); });
    if (!a) return n == 0 ? "<null>" : "<null with length " + std::to_string(n) + ">";
    std::string got(a, static_cast<std::size_t>(n));
    hostfree(a);
    return got;
  }
};

// A DICTIONARY/1.0 plug-in.
struct dictionary {
  void *lib = nullptr;
  int (*load)(char *, long) = nullptr;
  int (*unload)() = nullptr;
  char *(*getversion)(long *) = nullptr;
  int (*setdebug)(char) = nullptr;
  int (*settempfolder)(char *, long) = nullptr;
  int (*setproxy)(char *, long) = nullptr;
  char *(*consult)(char *, long *) = nullptr;
  explicit dictionary(const char *path) {
    std::string why;
    lib = dynopen(hostpath(path).c_str(), &why);
    if (!lib) return;
    load = reinterpret_cast<int (*)(char *, long)>(dynsym(lib, "load"));
    unload = reinterpret_cast<int (*)()>(dynsym(lib, "unload"));
    getversion = reinterpret_cast<char *(*)(long *)>(dynsym(lib, "getversion"));
    setdebug = reinterpret_cast<int (*)(char)>(dynsym(lib, "setdebug"));
    settempfolder = reinterpret_cast<int (*)(char *, long)>(dynsym(lib, "settempfolder"));
    setproxy = reinterpret_cast<int (*)(char *, long)>(dynsym(lib, "setproxy"));
    consult = reinterpret_cast<char *(*)(char *, long *)>(dynsym(lib, "consult"));
  }
  ~dictionary() { dynclose(lib); }
  dictionary(const dictionary &) = delete;
  dictionary &operator=(const dictionary &) = delete;
  // A text call (load, settempfolder, setproxy) as a host makes it: lengths of 0 or less
  // come without a block.
  int text(int (*fn)(char *, long), const std::string &bytes, long len = LONG_MAX) {
    long n = len == LONG_MAX ? static_cast<long>(bytes.size()) : len;
    char *b = n > 0 ? block(bytes) : nullptr;
    return around([&] { return fn(b, n); });
  }
  // consult; "<null>" when there is no answer.
  std::string ask(const std::string &bytes, long len = LONG_MAX) {
    long n = len == LONG_MAX ? static_cast<long>(bytes.size()) : len;
    char *b = n > 0 ? block(bytes) : nullptr;
    char *a = around([&] { return consult(b, &n); });
    if (!a) return "<null>";
    std::string got(a, static_cast<std::size_t>(n));
    hostfree(a);
    return got;
  }
};
