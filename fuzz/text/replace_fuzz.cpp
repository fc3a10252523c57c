// The replacers and urlencode on any texts. Input: one flag byte (bit 0: replacerange or
// replaceall, bits 1-2: spare capacity of the buffer), then up to four NUL-separated fields:
// the text, the opening delimiter or search text, the closing delimiter, the replacement.
// Checked: the buffer contract (capacity never below the length; an unswapped block keeps
// its capacity, a swapped one is an exact fit), a text without a match comes back unchanged,
// and urlencode's capacity rule.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "textutil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  unsigned flags = data[0];
  std::string fields[4];
  std::size_t f = 0;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      if (++f == 4) break;
    } else {
      fields[f] += static_cast<char>(data[i]);
    }
  }
  const std::string &text = fields[0];
  int extra = static_cast<int>((flags >> 1) & 3);
  int capacity = static_cast<int>(text.size()) + extra;
  char *block = static_cast<char *>(std::malloc(static_cast<std::size_t>(capacity) + 1));
  std::memcpy(block, text.c_str(), text.size() + 1);
  char *before = block;
  int oldcapacity = capacity;
  char *result = (flags & 1)
      ? replacerange(block, capacity, fields[1].c_str(), fields[2].c_str(), fields[3].c_str())
      : replaceall(block, capacity, fields[1].c_str(), fields[3].c_str());
  if (result != block) std::abort();
  int length = static_cast<int>(std::strlen(block));
  if (capacity < length) std::abort();
  if (block == before && capacity != oldcapacity) std::abort();
  if (block != before && capacity != length) std::abort();
  if (!sjisfind(text.c_str(), fields[1].c_str()) && text != block) std::abort();
  std::free(block);

  std::size_t n = text.size();
  std::vector<char> dst(3 * n + 1, '#');
  int len = urlencode(text.c_str(), dst.data(), static_cast<int>(3 * n));
  if (len < 0 || static_cast<std::size_t>(len) > 3 * n || dst[static_cast<std::size_t>(len)] != '\0') std::abort();
  if (n > 0 && urlencode(text.c_str(), dst.data(), static_cast<int>(3 * n - 1)) != 0) std::abort();
  return 0;
}
