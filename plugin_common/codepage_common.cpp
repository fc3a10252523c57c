// The part of the conversions that is the same on every platform: the characters of JIS X
// 0208 that have two Unicode names, and the characters and stray bytes that no answer carries.
// The JIS standard's mapping (input methods on Linux and macOS, EUC-JP and ISO-2022-JP
// decoders, most text copied from the web) gives one name, code page 932 the other; both name
// the same character, with the same Shift_JIS bytes.
#include <cstring>

#include "codepage.h"

namespace {

struct twonames {
  const char *jis;     // UTF-8 of the JIS standard's name
  const char *cp932;   // UTF-8 of code page 932's name of the same character
};

const twonames kTwoNames[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E"},   // U+301C WAVE DASH -> U+FF5E (0x8160)
    {"\xE2\x88\x92", "\xEF\xBC\x8D"},   // U+2212 MINUS SIGN -> U+FF0D (0x817C)
    {"\xE2\x80\x96", "\xE2\x88\xA5"},   // U+2016 DOUBLE VERTICAL LINE -> U+2225 (0x8161)
    {"\xC2\xA2", "\xEF\xBF\xA0"},       // U+00A2 CENT SIGN -> U+FFE0 (0x8191)
    {"\xC2\xA3", "\xEF\xBF\xA1"},       // U+00A3 POUND SIGN -> U+FFE1 (0x8192)
    {"\xC2\xAC", "\xEF\xBF\xA2"},       // U+00AC NOT SIGN -> U+FFE2 (0x81CA)
    {"\xE2\x80\x94", "\xE2\x80\x95"},   // U+2014 EM DASH -> U+2015 (0x815C)
};

const char kDefaultSjis[] = "\x81\x45";        // U+30FB KATAKANA MIDDLE DOT
const char kDefaultUtf8[] = "\xE3\x83\xBB";

bool sjislead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool sjistrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

}  // namespace

std::string sjiswithoutstrays(const char *text, std::size_t n) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (sjislead(c)) {
      if (i + 1 < n && sjistrail(p[i + 1])) {
        if (c >= 0xF0 && c <= 0xF9)
          out += kDefaultSjis;
        else
          out.append(text + i, 2);
        i += 2;
      } else {
        // The byte after a lone lead byte is read on its own: a CR or "<" after it stays.
        out += kDefaultSjis;
        ++i;
      }
    } else if (c == 0x80 || c == 0xA0 || c >= 0xFD) {
      out += kDefaultSjis;
      ++i;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

std::string utf8withoutprivate(const char *text, std::size_t n) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  std::string out;
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    // Only the well-formed sequences of the characters in question are matched; anything else
    // goes on byte by byte for the converter to judge.
    std::size_t len = 0;
    if (c == 0xC2 && i + 1 < n && p[i + 1] >= 0x80 && p[i + 1] <= 0x9F) {
      len = 2;   // U+0080-U+009F
    } else if (c == 0xEE && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      len = 3;   // U+E000-U+EFFF
    } else if (c == 0xEF && i + 2 < n && p[i + 1] >= 0x80 && p[i + 1] <= 0xA3 &&
               (p[i + 2] & 0xC0) == 0x80) {
      len = 3;   // U+F000-U+F8FF
    } else if ((c == 0xF3 && i + 3 < n && p[i + 1] >= 0xB0 && p[i + 1] <= 0xBF) ||
               (c == 0xF4 && i + 3 < n && p[i + 1] >= 0x80 && p[i + 1] <= 0x8F)) {
      if ((p[i + 2] & 0xC0) == 0x80 && (p[i + 3] & 0xC0) == 0x80) len = 4;   // planes 15, 16
    }
    if (len) {
      out += kDefaultUtf8;
      i += len;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

std::string cp932names(const char *text, std::size_t n) {
  std::string out;
  out.reserve(n + n / 2);
  for (std::size_t i = 0; i < n;) {
    const twonames *hit = nullptr;
    for (const twonames &t : kTwoNames) {
      std::size_t len = std::strlen(t.jis);
      if (n - i >= len && std::memcmp(text + i, t.jis, len) == 0) {
        hit = &t;
        break;
      }
    }
    if (hit) {
      out += hit->cp932;
      i += std::strlen(hit->jis);
    } else {
      out += text[i++];
    }
  }
  return out;
}
