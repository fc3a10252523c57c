// Shift_JIS-aware text helpers: lead-byte test, search at character boundaries,
// percent-encoding of query values, and the two replacers.
//
// The search lets the C library's vectorised strstr (or, once the text's length is known,
// memchr) find the candidates and then decides whether a candidate starts a character from
// the bytes just before it: after any byte that
// is not in the lead range the next byte always starts a character (it either followed a
// single-byte character or was the trail of a double-byte one), so a candidate preceded by a
// run of k lead-range bytes sits on a boundary exactly when k is even. The run is counted
// back no further than the last boundary already known, which keeps the whole search linear
// even in a text made only of lead bytes.
//
// The replacers write each byte of the result once. A replacement no longer than its span
// lets them rebuild the text in its own block in one pass; otherwise they first note where
// the spans are, so that the result's length is known before a byte is written, and write it
// into the caller's block (when it fits the capacity) or into a new block of exactly
// length + 1 bytes with the length as its capacity (the old block is freed). That is the
// outcome of growing the block by exact fit on every append, without its repeated copies.
// A text without a match is not touched at all.
#include "textutil.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

bool sjislead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

namespace {

// After a candidate that lies inside a character, the search walks on from character to
// character for this many bytes before it asks memchr again. Where the pattern keeps occurring
// inside double-byte characters, a memchr call per candidate would cost more than the walk.
const std::size_t kWalk = 16;

// The first match at a character boundary in [text, end), where text is a boundary and end
// points to the text's terminator. Candidates come from memchr on the pattern's first byte;
// a candidate is compared only once it is known to start a character, so the comparisons
// are exactly those of the byte-by-byte walk and everything else is linear.
const char *findboundary(const char *text, const char *end, const char *pattern,
                         std::size_t patlen) {
  const unsigned char first = static_cast<unsigned char>(pattern[0]);
  const unsigned char *known = reinterpret_cast<const unsigned char *>(text);   // a boundary
  const unsigned char *stop = reinterpret_cast<const unsigned char *>(end);
  const unsigned char *from = known;
  auto matches = [&](const unsigned char *p) {
    return static_cast<std::size_t>(stop - p) >= patlen && std::memcmp(p, pattern, patlen) == 0;
  };
  while (from < stop) {
    const unsigned char *h = static_cast<const unsigned char *>(
        std::memchr(from, first, static_cast<std::size_t>(stop - from)));
    if (!h) return nullptr;
    const unsigned char *q = h;
    while (q > known && sjislead(q[-1])) --q;
    if (((h - q) & 1) == 0) {   // h starts a character
      if (matches(h)) return reinterpret_cast<const char *>(h);
      known = h;
      from = h + 1;
      continue;
    }
    // h is the trail byte of the character at h - 1, so h + 1 starts one.
    const unsigned char *p = h + 1;
    const unsigned char *limit = static_cast<std::size_t>(stop - p) > kWalk ? p + kWalk : stop;
    while (p < limit) {
      if (*p == first && matches(p)) return reinterpret_cast<const char *>(p);
      p += (sjislead(*p) && p + 1 < stop) ? 2 : 1;   // a lead byte at the end stands alone
    }
    known = from = p;
  }
  return nullptr;
}

}  // namespace

const char *sjisfind(const char *text, const char *pattern) {
  if (pattern[0] == '\0') return nullptr;   // an empty pattern is never found
  // Most searches end at strstr's first match. Only when that match lies inside a character
  // is the text's length needed; the search then goes on from there with it.
  const char *hit = std::strstr(text, pattern);
  if (!hit) return nullptr;
  const unsigned char *h = reinterpret_cast<const unsigned char *>(hit);
  const unsigned char *q = h;
  while (q > reinterpret_cast<const unsigned char *>(text) && sjislead(q[-1])) --q;
  if (((h - q) & 1) == 0) return hit;
  return findboundary(hit + 1, hit + 1 + std::strlen(hit + 1), pattern, std::strlen(pattern));
}

namespace {

// One entry per byte value: what urlencode writes for it as a character of its own (the
// text padded to four bytes so that it is stored in one move), how long that is, and
// whether the byte opens a double-byte character.
struct escape {
  char text[4];
  unsigned char length;
  bool lead;
};

constexpr bool leadbyte(int c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

// Built at compile time, so no run-time initialisation (and no guard) is needed.
struct escapetable {
  escape plain[256];    // the byte as a character of its own
  escape always[256];   // the byte's percent escape, for the trail of a double-byte character
  constexpr escapetable() : plain(), always() {
    const char hex[] = "0123456789ABCDEF";
    for (int c = 0; c < 256; ++c) {
      escape e = {{'%', hex[c >> 4], hex[c & 0x0F], 0}, 3, false};
      always[c] = e;
      e.lead = leadbyte(c);
      if (c == ' ') {
        e = {{'+', 0, 0, 0}, 1, false};
      } else if ((c >= 0x40 && c <= 0x5A) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '*' || c == '-' || c == '.' || c == '_') {
        e = {{static_cast<char>(c), 0, 0, 0}, 1, false};
      }
      plain[c] = e;
    }
  }
};

constexpr escapetable kEscapes;

}  // namespace

int urlencode(const char *src, char *dst, int capacity) {
  const std::size_t len = std::strlen(src);
  if (capacity < 0 || static_cast<unsigned long long>(capacity) < 3ull * len) return 0;
  const escapetable &t = kEscapes;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
  const unsigned char *end = s + len;
  char *d = dst;
  // Each step stores four bytes and keeps `length` of them. That stays inside the block: the
  // output of the bytes before s takes at most 3 per byte, so d + 4 <= dst + 3 * len + 1.
  while (s < end) {
    const escape &e = t.plain[*s++];
    std::memcpy(d, e.text, 4);
    d += e.length;
    if (e.lead) {
      if (s == end) break;   // a lead byte at the end stands alone
      std::memcpy(d, t.always[*s++].text, 4);   // the trail is escaped whatever it is
      d += 3;
    }
  }
  *d = '\0';
  return static_cast<int>(d - dst);
}

namespace {

// Where the spans to replace lie: offsets into the text, one per span for replaceall (the
// span is the search text), two (start, end) for replacerange. Texts fit an int capacity,
// so 32-bit offsets do.
struct spanlist {
  std::uint32_t *at = nullptr;
  std::size_t count = 0, room = 0;
  bool failed = false;
  ~spanlist() { std::free(at); }
  void push(std::size_t offset) {
    if (failed) return;
    if (count == room) {
      std::size_t want = room ? 2 * room : 256;
      void *grown = std::realloc(at, want * sizeof *at);
      if (!grown) {
        failed = true;
        return;
      }
      at = static_cast<std::uint32_t *>(grown);
      room = want;
    }
    at[count++] = static_cast<std::uint32_t>(offset);
  }
};

// A replacement no longer than the shortest span never makes the text longer up to the last
// closed span, so the text can be rebuilt in its own block in one pass, left to right, each
// kept piece moved down once. Only an unclosed span at the end, whose replacement may be
// longer than what it drops, can make the result outgrow the block: that result goes to a
// new block, which then takes the piece already rebuilt once more.
char *replaceforward(char *&buffer, int &capacity, std::size_t textlen, const char *hit,
                     const char *open,
                     std::size_t openlen, const char *close, std::size_t closelen, const char *replacement,
                     std::size_t replen) {
  char *const b = buffer;
  std::size_t d = static_cast<std::size_t>(hit - b);   // the text before the first span stays
  std::size_t src = d;
  for (;;) {
    const std::size_t start = static_cast<std::size_t>(hit - b);
    if (d != src) std::memmove(b + d, b + src, start - src);
    d += start - src;
    std::size_t end = start + openlen;
    if (close) {
      const char *stop = closelen ? findboundary(b + end, b + textlen, close, closelen) : nullptr;
      if (!stop) {   // unclosed: everything to the end is dropped
        if (d + replen > static_cast<std::size_t>(capacity)) {
          if (d + replen > static_cast<std::size_t>(INT_MAX)) return buffer;
          char *block = static_cast<char *>(std::malloc(d + replen + 1));
          if (!block) return buffer;
          std::memcpy(block, b, d);
          std::memcpy(block + d, replacement, replen);
          block[d + replen] = '\0';
          std::free(buffer);
          buffer = block;
          capacity = static_cast<int>(d + replen);
          return buffer;
        }
        std::memcpy(b + d, replacement, replen);
        b[d + replen] = '\0';
        return buffer;
      }
      end = static_cast<std::size_t>(stop - b) + closelen;
    }
    std::memcpy(b + d, replacement, replen);
    d += replen;
    src = end;
    hit = findboundary(b + end, b + textlen, open, openlen);
    if (!hit) {
      if (d != src) std::memmove(b + d, b + src, textlen - src + 1);
      return buffer;
    }
  }
}

// Both replacers: search from the rest of the text; with a closing delimiter the span runs to
// the next one, without it the match itself is the span. An unclosed span drops everything
// to the end.
char *replacespans(char *&buffer, int &capacity, const char *open, const char *close,
                   const char *replacement) {
  if (open[0] == '\0') return buffer;
  const std::size_t openlen = std::strlen(open);
  const std::size_t textlen = std::strlen(buffer);
  const char *hit = findboundary(buffer, buffer + textlen, open, openlen);
  if (!hit) return buffer;   // nothing to replace: same block, same capacity
  if (textlen > UINT32_MAX) return buffer;
  const std::size_t closelen = close ? std::strlen(close) : 0;
  const std::size_t replen = std::strlen(replacement);
  if (replen <= openlen + closelen && textlen <= static_cast<std::size_t>(capacity < 0 ? 0 : capacity))
    return replaceforward(buffer, capacity, textlen, hit, open, openlen, close, closelen,
                          replacement, replen);

  // 1. Find the spans.
  spanlist spans;
  std::size_t removed = 0;   // bytes inside spans
  std::size_t nspans = 0;
  for (;;) {
    const std::size_t start = static_cast<std::size_t>(hit - buffer);
    std::size_t end = start + openlen;
    bool closed = true;
    if (close) {
      const char *stop = closelen ? findboundary(buffer + end, buffer + textlen, close, closelen) : nullptr;
      if (stop) {
        end = static_cast<std::size_t>(stop - buffer) + closelen;
      } else {
        end = textlen;
        closed = false;
      }
      spans.push(start);
      spans.push(end);
    } else {
      spans.push(start);
    }
    ++nspans;
    removed += end - start;
    if (!closed) break;
    hit = findboundary(buffer + end, buffer + textlen, open, openlen);
    if (!hit) break;
  }
  if (spans.failed) return buffer;   // out of memory: the text stays as it was
  auto spanstart = [&](std::size_t i) -> std::size_t { return spans.at[close ? 2 * i : i]; };
  auto spanend = [&](std::size_t i) -> std::size_t {
    return close ? spans.at[2 * i + 1] : spans.at[i] + openlen;
  };

  const unsigned long long outlen =
      static_cast<unsigned long long>(textlen - removed) + 1ull * nspans * replen;
  if (outlen > static_cast<unsigned long long>(INT_MAX)) return buffer;   // the capacity is an int
  const std::size_t out = static_cast<std::size_t>(outlen);

  // 2. Write the result. Piece i is the text before span i (piece nspans follows the last
  // span); replacement i follows piece i.
  auto piecestart = [&](std::size_t i) -> std::size_t { return i == 0 ? 0 : spanend(i - 1); };
  auto pieceend = [&](std::size_t i) -> std::size_t { return i == nspans ? textlen : spanstart(i); };

  if (out > static_cast<std::size_t>(capacity < 0 ? 0 : capacity)) {
    char *block = static_cast<char *>(std::malloc(out + 1));
    if (!block) return buffer;
    char *d = block;
    for (std::size_t i = 0; i <= nspans; ++i) {
      const std::size_t from = piecestart(i), n = pieceend(i) - from;
      std::memcpy(d, buffer + from, n);
      d += n;
      if (i < nspans) {
        std::memcpy(d, replacement, replen);
        d += replen;
      }
    }
    *d = '\0';
    std::free(buffer);
    buffer = block;
    capacity = static_cast<int>(out);
    return buffer;
  }

  // In place. A piece moves by the growth of the spans before it. Pieces that move left (or
  // stay) go first, left to right: each lands before its own source ends and after the place
  // of every piece before it, so it covers no byte still to be read. Then the pieces that move
  // right, right to left: each lands after its own source starts, beyond every source before
  // it. Each replacement is written as soon as no source still to be read lies under it.
  char *const b = buffer;
  std::size_t dest = 0;
  for (std::size_t i = 0; i <= nspans; ++i) {
    const std::size_t from = piecestart(i), n = pieceend(i) - from;
    if (dest <= from) {
      if (dest != from) std::memmove(b + dest, b + from, n);
      if (i < nspans && dest + n + replen <= piecestart(i + 1))
        std::memcpy(b + dest + n, replacement, replen);
    }
    dest += n + replen;
  }
  dest = out;
  for (std::size_t i = nspans + 1; i-- > 0;) {
    const std::size_t from = piecestart(i), n = pieceend(i) - from;
    dest -= n;
    if (dest > from) {
      std::memmove(b + dest, b + from, n);
      if (i > 0) std::memcpy(b + dest - replen, replacement, replen);
      if (i < nspans && dest + n + replen <= piecestart(i + 1))
        std::memcpy(b + dest + n, replacement, replen);
    }
    dest -= replen;
  }
  b[out] = '\0';
  return buffer;
}

}  // namespace

char *replacerange(char *&buffer, int &capacity, const char *open, const char *close,
                   const char *replacement) {
  return replacespans(buffer, capacity, open, close, replacement);
}

char *replaceall(char *&buffer, int &capacity, const char *search, const char *replacement) {
  return replacespans(buffer, capacity, search, nullptr, replacement);
}
