// The part of the conversions that is the same on every platform: the characters of JIS X
// 0208 that have two Unicode names. The JIS standard's mapping (input methods on Linux and
// macOS, EUC-JP and ISO-2022-JP decoders, most text copied from the web) gives one name, code
// page 932 the other; both name the same character, with the same Shift_JIS bytes.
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

}  // namespace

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
