// The substitution list reader: any list bytes applied to any text. The input is the text up
// to the first zero byte, then the list. Checks that the buffer stays a well-formed growable
// text buffer (capacity never below the length) and that nothing reads or writes outside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lexferry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  const void *nul = size ? std::memchr(bytes, '\0', size) : nullptr;
  std::size_t textlen = nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - bytes) : 0;
  std::size_t listat = nul ? textlen + 1 : 0;
  if (textlen > 4096 || size - listat > 16384) return 0;

  int capacity = static_cast<int>(textlen);
  char *buffer = static_cast<char *>(std::malloc(textlen + 1));
  if (textlen) std::memcpy(buffer, bytes, textlen);
  buffer[textlen] = '\0';

  // The list as the plug-in reads it: a file in text mode.
  std::FILE *list = size - listat ? fmemopen(const_cast<char *>(bytes + listat), size - listat, "r")
                                  : std::tmpfile();
  if (list) {
    applyrules(list, buffer, capacity);
    std::fclose(list);
  }
  if (std::strlen(buffer) > static_cast<std::size_t>(capacity)) __builtin_trap();
  std::free(buffer);
  return 0;
}
