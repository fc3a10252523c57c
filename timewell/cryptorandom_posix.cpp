// The kernel's random source through getrandom: it blocks only until the kernel's pool has been
// seeded once after boot, and never hands out bytes from an unseeded pool.
#include "cryptorandom.h"

#include <sys/random.h>

#include <cerrno>

int cryptorandom(void *buf, std::size_t n) {
  unsigned char *p = static_cast<unsigned char *>(buf);
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return 0;   // ENOSYS on a kernel without the call, or a sandbox that forbids it
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return 1;
}
