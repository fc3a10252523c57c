// The references the text helpers are compared with (unit test and differential fuzz
// target): the byte-by-byte boundary walk that sjisfind once was (every boundary from the
// start is visited, and a candidate is compared in place), and a plain model of the
// replacers' rules (restarting search, a buffer that grows by exact fit on every append).
#pragma once

#include <cstring>
#include <string>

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

// A growable text buffer as the replacers' rules describe it: exact-fit growth, and a note of
// whether the block had to be swapped.
struct modelbuffer {
  std::string text;
  int capacity;
  bool swapped = false;
  void append(const std::string &piece) {
    int need = static_cast<int>(text.size() + piece.size());
    if (capacity < need) {
      capacity = need;
      swapped = true;
    }
    text += piece;
  }
};

// replaceall (close null) or replacerange, by the rules.
inline void modelreplace(modelbuffer &b, const char *open, const char *close,
                         const char *replacement) {
  std::string copy = b.text;
  b.text.clear();
  const char *rest = copy.c_str();
  for (;;) {
    const char *hit = oraclefind(rest, open);
    if (!hit) {
      b.append(rest);
      return;
    }
    b.append(std::string(rest, hit));
    b.append(replacement);
    const char *after = hit + std::strlen(open);
    if (close) {
      const char *end = oraclefind(after, close);
      if (!end) return;
      after = end + std::strlen(close);
    }
    rest = after;
  }
}
