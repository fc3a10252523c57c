// The stand-in for the system's random source, linked into the test build only: it hands out
// known bytes, a new value each call, or none at all when told to fail.
#include "fakerandom.h"

fakerandomstate g_fakerandom;

int cryptorandom(void *buf, std::size_t n) {
  ++g_fakerandom.calls;
  if (g_fakerandom.fail) return 0;
  unsigned char *p = static_cast<unsigned char *>(buf);
  std::uint64_t v = g_fakerandom.last = g_fakerandom.next++;
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i < 8 ? v >> (56 - 8 * i) : 0);
  return 1;
}
