// The system's random source through RtlGenRandom (advapi32's SystemFunction036), present from
// Windows XP on; BCryptGenRandom would need Vista.
#include "cryptorandom.h"

#include <windows.h>
#include <ntsecapi.h>

int cryptorandom(void *buf, std::size_t n) {
  unsigned char *p = static_cast<unsigned char *>(buf);
  while (n > 0) {
    ULONG chunk = n > 0x10000 ? 0x10000 : static_cast<ULONG>(n);
    if (!RtlGenRandom(p, chunk)) return 0;
    p += chunk;
    n -= chunk;
  }
  return 1;
}
