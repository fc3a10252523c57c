// The byte-by-byte boundary walk that sjisfind once was, kept as the reference its fast
// search is compared with (unit test and differential fuzz target): every boundary from the
// start is visited, and a candidate is compared in place.
#pragma once

#include <cstring>

#include "textutil.h"

inline const char *oraclefind(const char *text, const char *pattern) {
  const unsigned char first = static_cast<unsigned char>(pattern[0]);
  if (first == 0) return nullptr;
  const std::size_t patlen = std::strlen(pattern);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    if (*p == first && std::strncmp(reinterpret_cast<const char *>(p), pattern, patlen) == 0)
      return reinterpret_cast<const char *>(p);
    if (sjislead(*p)) {
      if (!p[1]) break;
      p += 2;
    } else {
      ++p;
    }
  }
  return nullptr;
}
