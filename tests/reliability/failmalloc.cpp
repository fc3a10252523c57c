// Interposes glibc's allocator entry points and forwards to its __libc_* functions.
#include "failmalloc.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <execinfo.h>
#include <unistd.h>

extern "C" {
void free(void *) noexcept;
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);
}

namespace {
std::atomic<long> g_failat{0};
std::atomic<long> g_attempts{0};
std::atomic<long> g_live{0};

// True when this allocation is to fail.
bool failnow() {
  long at = g_failat.load();
  if (at <= 0) return false;
  bool fail = ++g_attempts >= at;
  // FAILMALLOC_TRACE=1 shows where the first failing allocation of a round came from.
  if (fail && g_attempts == at && std::getenv("FAILMALLOC_TRACE")) {
    void *frames[32];
    int n = backtrace(frames, 32);
    backtrace_symbols_fd(frames, n, 2);
    static const char rule[] = "----\n";
    (void)!write(2, rule, sizeof rule - 1);
  }
  return fail;
}
}  // namespace

extern "C" {

void failmalloc_arm(long n) {
  static bool warm = false;
  if (!warm) {   // backtrace loads its unwinder on first use: not inside a failing round
    void *frame[1];
    backtrace(frame, 1);
    warm = true;
  }
  g_attempts = 0;
  g_failat = n;
}
void failmalloc_disarm() { g_failat = 0; }
long failmalloc_attempts() { return g_attempts.load(); }
long failmalloc_live() { return g_live.load(); }

void *malloc(std::size_t n) {
  if (failnow()) {
    errno = ENOMEM;
    return nullptr;
  }
  void *p = __libc_malloc(n);
  if (p) ++g_live;
  return p;
}

void *calloc(std::size_t n, std::size_t size) {
  if (failnow()) {
    errno = ENOMEM;
    return nullptr;
  }
  void *p = __libc_calloc(n, size);
  if (p) ++g_live;
  return p;
}

void *realloc(void *old, std::size_t n) {
  if (!old) return malloc(n);
  if (n == 0) {
    free(old);
    return nullptr;
  }
  if (failnow()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(old, n);   // the block stays one block
}

void free(void *p) noexcept {
  if (!p) return;
  --g_live;
  __libc_free(p);
}

int posix_memalign(void **out, std::size_t align, std::size_t n) {
  if (failnow()) return ENOMEM;
  void *p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  ++g_live;
  *out = p;
  return 0;
}

void *aligned_alloc(std::size_t align, std::size_t n) {
  void *p = nullptr;
  return posix_memalign(&p, align, n) == 0 ? p : nullptr;
}

void *memalign(std::size_t align, std::size_t n) { return aligned_alloc(align, n); }
}
