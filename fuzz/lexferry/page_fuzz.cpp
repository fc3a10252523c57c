// The conversions of the translation request: any result page into the work file (UTF-8 to
// the ANSI code page plus one zero byte), and any host text into UTF-8. Checks that the work
// file ends in its one zero byte and holds no other, and that read back as code page 932 it
// holds no C1 control and no private-use character.
#include <cstdint>
#include <cstring>
#include <string>

#include "codepage.h"
#include "lexferry.h"

namespace {

// Whether UTF-8 text (as the converter writes it: well-formed) holds U+0080-U+009F or a
// private-use character (U+E000-U+F8FF, planes 15 and 16).
bool controlorprivate(const std::string &utf8) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8.data());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (p[i] == 0xC2 && i + 1 < utf8.size() && p[i + 1] <= 0x9F) return true;
    if (p[i] == 0xEE) return true;
    if (p[i] == 0xEF && i + 1 < utf8.size() && p[i + 1] <= 0xA3) return true;
    if (p[i] == 0xF3 && i + 1 < utf8.size() && p[i + 1] >= 0xB0) return true;
    if (p[i] == 0xF4) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *page = reinterpret_cast<const char *>(data);
  std::string work;
  if (convertpage(size ? page : "", size, work)) {
    if (work.empty() || work.back() != '\0' || work.find('\0') != work.size() - 1) __builtin_trap();
    std::string read;
    if (sjistoutf8(work.data(), work.size() - 1, read) && controlorprivate(read)) __builtin_trap();
  }
  std::string utf8;
  ansitoutf8(size ? page : "", size, utf8);
  return 0;
}
