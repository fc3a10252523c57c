// Shift_JIS-aware text helpers: lead-byte test, search at character boundaries,
// percent-encoding of query values, and the two replacers.
//
// The replacers rebuild the text left to right into a working block that grows
// geometrically, so their time stays linear in the text's length however many matches there
// are. Callers see only the outcome of the exact-fit contract: the text keeps its block while
// it fits the old capacity, and otherwise lands in a new block of exactly length + 1 bytes
// with the length as its capacity (the old block is freed). A text without a match is not
// touched at all.
#include "textutil.h"

#include <climits>
#include <cstdlib>
#include <cstring>

bool sjislead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

const char *sjisfind(const char *text, const char *pattern) {
  const unsigned char first = static_cast<unsigned char>(pattern[0]);
  if (first == 0) return nullptr;   // an empty pattern is never found
  const std::size_t patlen = std::strlen(pattern);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  // Walking on after a failed candidate is the same as starting the search afresh right
  // after it; doing it in one pass keeps the search linear for a fixed pattern.
  while (*p) {
    if (*p == first && std::strncmp(reinterpret_cast<const char *>(p), pattern, patlen) == 0)
      return reinterpret_cast<const char *>(p);
    if (sjislead(*p)) {
      if (!p[1]) break;   // a lead byte at the end stands alone; never step past the NUL
      p += 2;
    } else {
      ++p;
    }
  }
  return nullptr;
}

int urlencode(const char *src, char *dst, int capacity) {
  static const char hex[] = "0123456789ABCDEF";
  const std::size_t len = std::strlen(src);
  if (capacity < 0 || static_cast<unsigned long long>(capacity) < 3ull * len) return 0;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
  char *d = dst;
  auto escape = [&d](unsigned char c) {
    *d++ = '%';
    *d++ = hex[c >> 4];
    *d++ = hex[c & 0x0F];
  };
  while (*s) {
    unsigned char c = *s++;
    if (sjislead(c)) {
      escape(c);
      if (!*s) break;
      escape(*s++);   // the trail byte is escaped whatever it is, so "ア" is never "%83A"
    } else if (c == ' ') {
      *d++ = '+';
    } else if ((c >= 0x40 && c <= 0x5A) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '*' || c == '-' || c == '.' || c == '_') {
      *d++ = static_cast<char>(c);
    } else {
      escape(c);
    }
  }
  *d = '\0';
  return static_cast<int>(d - dst);
}

namespace {

// The output under construction: a malloc'd block that doubles when it runs out.
struct workblock {
  char *data = nullptr;
  std::size_t length = 0;
  std::size_t room = 0;   // bytes usable for text, the terminator not counted
  bool failed = false;

  ~workblock() { std::free(data); }

  void append(const char *piece, std::size_t n) {
    if (failed || n == 0) return;
    if (n > static_cast<std::size_t>(INT_MAX) - length) {   // the capacity is an int
      failed = true;
      return;
    }
    if (length + n > room) {
      std::size_t want = room ? room : 64;
      while (want < length + n) want *= 2;
      char *grown = static_cast<char *>(std::realloc(data, want + 1));
      if (!grown) {
        failed = true;
        return;
      }
      data = grown;
      room = want;
    }
    std::memcpy(data + length, piece, n);
    length += n;
  }
  void append(const char *piece) { append(piece, std::strlen(piece)); }
  void reserve(std::size_t n) {
    if (n > static_cast<std::size_t>(INT_MAX)) n = INT_MAX;
    char *block = static_cast<char *>(std::malloc(n + 1));
    if (!block) return;   // appends will try again, piece by piece
    data = block;
    room = n;
  }
};

// Hands the finished text to the caller's buffer under the exact-fit contract. When memory
// ran out the caller's text stays as it was rather than coming back cut short.
char *finish(workblock &out, char *&buffer, int &capacity) {
  if (out.length <= static_cast<std::size_t>(capacity < 0 ? 0 : capacity)) {
    std::memcpy(buffer, out.data, out.length);
    buffer[out.length] = '\0';
    return buffer;
  }
  char *exact = static_cast<char *>(std::realloc(out.data, out.length + 1));
  if (!exact) return buffer;
  out.data = nullptr;
  exact[out.length] = '\0';
  std::free(buffer);
  buffer = exact;
  capacity = static_cast<int>(out.length);
  return buffer;
}

// Both replacers: search from the rest of the text, copy what precedes a match, then the
// replacement; with a closing delimiter the span runs to the next one, without it the match
// itself is the span. An unclosed span drops everything to the end.
char *replacespans(char *&buffer, int &capacity, const char *open, const char *close,
                   const char *replacement) {
  const char *rest = buffer;
  const char *hit = sjisfind(rest, open);
  if (!hit) return buffer;   // nothing to replace: same block, same capacity
  const std::size_t openlen = std::strlen(open);
  const std::size_t replen = std::strlen(replacement);
  workblock out;
  out.reserve(std::strlen(buffer) + replen);   // most rewrites end near the text's length
  while (hit) {
    out.append(rest, static_cast<std::size_t>(hit - rest));
    out.append(replacement, replen);
    const char *after = hit + openlen;
    if (close) {
      const char *end = sjisfind(after, close);
      if (!end) {
        rest = nullptr;
        break;
      }
      after = end + std::strlen(close);
    }
    rest = after;
    hit = sjisfind(rest, open);
  }
  if (rest) out.append(rest);
  if (out.failed) return buffer;
  if (out.length == 0) {   // everything was replaced by nothing
    buffer[0] = '\0';
    return buffer;
  }
  return finish(out, buffer, capacity);
}

}  // namespace

char *replacerange(char *&buffer, int &capacity, const char *open, const char *close,
                   const char *replacement) {
  return replacespans(buffer, capacity, open, close, replacement);
}

char *replaceall(char *&buffer, int &capacity, const char *search, const char *replacement) {
  return replacespans(buffer, capacity, search, nullptr, replacement);
}
