// Host memory blocks on Windows: GlobalAlloc(GMEM_FIXED) / GlobalFree.
#include "hostblock.h"
#include <windows.h>

char *hostalloc(std::size_t n) {
  // A zero-byte fixed block is still a valid, distinct handle on Windows.
  return static_cast<char *>(GlobalAlloc(GMEM_FIXED, n));
}

void hostfree(void *block) {
  if (block) GlobalFree(static_cast<HGLOBAL>(block));
}
