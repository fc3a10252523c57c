/*
** Reader of the shared store's entries (see storeformat.h).
*/
#include "storeformat.h"

#include <climits>
#include <cstdlib>
#include <cstring>

/* Position of the next CR LF at or after p, or null when none lies wholly inside the block. */
static const char* findcrlf(const char* p, const char* end) {
  while (end - p >= 2) {
    const void* cr = std::memchr(p, '\r', static_cast<size_t>(end - p - 1));
    if (!cr) return nullptr;
    const char* c = static_cast<const char*>(cr);
    if (c[1] == '\n') return c;
    p = c + 1;
  }
  return nullptr;
}

static char* copytext(const char* p, size_t n) {
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (!out) return nullptr;
  std::memcpy(out, p, n);
  out[n] = '\0';
  return out;
}

char* storefindvalue(const char* data, size_t size, const char* key) {
  if (!data || !key) return nullptr;
  const size_t keylen = std::strlen(key);
  const char* p = data;
  const char* end = data + size;
  for (;;) {
    const char* eol = findcrlf(p, end);
    if (!eol || eol == p) return nullptr;   /* no further entry, or the closing empty line */
    size_t linelen = static_cast<size_t>(eol - p);
    /* The line is compared as the text it would be once copied: a NUL inside it ends it. */
    const void* nul = std::memchr(p, '\0', linelen);
    size_t textlen = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : linelen;
    if (textlen > keylen && std::memcmp(p, key, keylen) == 0 && p[keylen] == '=')
      return copytext(p + keylen + 1, textlen - keylen - 1);
    p = eol + 2;
  }
}

long long storereadnumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  /* Accumulate as a negative number, whose range is the larger one. */
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    int digit = *p - '0';
    if (value < (LLONG_MIN + digit) / 10) {
      value = LLONG_MIN;
      while (p[1] >= '0' && p[1] <= '9') p++;
      continue;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  return value == LLONG_MIN ? LLONG_MAX : -value;
}
