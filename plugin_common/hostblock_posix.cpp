// Host memory blocks on POSIX hosts: the C heap; the receiver calls free().
#include "hostblock.h"
#include <cstdlib>

char *hostalloc(std::size_t n) {
  // malloc(0) may return null; a host must always get a block it can free.
  return static_cast<char *>(std::malloc(n ? n : 1));
}

void hostfree(void *block) { std::free(block); }
