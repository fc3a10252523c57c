// The conversions of the translation request: any result page into the work file (UTF-8 to
// the ANSI code page plus one zero byte), and any host text into UTF-8. Checks that the work
// file ends in its one zero byte and holds no other.
#include <cstdint>
#include <cstring>
#include <string>

#include "codepage.h"
#include "lexferry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *page = reinterpret_cast<const char *>(data);
  std::string work;
  if (convertpage(size ? page : "", size, work)) {
    if (work.empty() || work.back() != '\0' || work.find('\0') != work.size() - 1) __builtin_trap();
  }
  std::string utf8;
  ansitoutf8(size ? page : "", size, utf8);
  return 0;
}
