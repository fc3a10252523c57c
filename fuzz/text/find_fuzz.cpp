// Differential target: the fast boundary search and the replacers built on it against the
// byte-by-byte walk they replaced (tests/web/sjisfind_oracle.h) and a plain model of the
// replacers' rules (restarting search, exact-fit appends). Input: one flag byte, then the
// pattern, a NUL, and the text. Flag bits 0-3 repeat the text 1 to 16 times and bits 4-5
// repeat it a further 1, 16, 256 or 4096 times, so that short inputs make the long runs of
// lead bytes where a search could lose linear time; bit 6 picks replacerange (with the
// pattern's last byte as the closing delimiter) over replaceall, bit 7 gives the buffer
// spare capacity.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sjisfind_oracle.h"
#include "textutil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const char *begin = reinterpret_cast<const char *>(data + 1);
  const char *end = reinterpret_cast<const char *>(data + size);
  const char *nul = static_cast<const char *>(std::memchr(begin, 0, size - 1));
  std::string pattern(begin, nul ? nul : end);
  std::string unit(nul ? nul + 1 : end, end);
  unit = unit.substr(0, unit.find('\0'));
  static const std::size_t more[] = {1, 16, 256, 4096};
  std::size_t times = ((flags & 15) + 1) * more[(flags >> 4) & 3];
  std::string text;
  text.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times && text.size() < (std::size_t(64) << 10); ++i) text += unit;

  const char *hit = sjisfind(text.c_str(), pattern.c_str());
  const char *want = oraclefind(text.c_str(), pattern.c_str());
  if (hit != want) std::abort();

  // Replacing by a short text keeps the model's copying cheap on the long texts.
  const bool ranged = flags & 0x40;
  std::string close = ranged && !pattern.empty() ? pattern.substr(pattern.size() - 1) : "";
  const char *replacement = pattern.size() % 3 == 0 ? "" : pattern.size() % 3 == 1 ? "#" : "[=]";
  int extra = (flags & 0x80) ? 5 : 0;
  modelbuffer m{text, static_cast<int>(text.size()) + extra};
  modelreplace(m, pattern.c_str(), ranged ? close.c_str() : nullptr, replacement);
  int capacity = static_cast<int>(text.size()) + extra;
  char *block = static_cast<char *>(std::malloc(static_cast<std::size_t>(capacity) + 1));
  std::memcpy(block, text.c_str(), text.size() + 1);
  char *before = block;
  if (ranged)
    replacerange(block, capacity, pattern.c_str(), close.c_str(), replacement);
  else
    replaceall(block, capacity, pattern.c_str(), replacement);
  if (m.text != block || m.capacity != capacity || m.swapped != (block != before)) std::abort();
  std::free(block);
  return 0;
}
