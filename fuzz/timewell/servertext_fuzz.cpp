// Server texts: parseserver must stay inside its 256-byte host buffer (a heap block of exactly
// that size, so ASan sees any overflow), and usable texts, plain or bracketed IPv6, must split
// as they read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sntp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();   // a server text ends at its first NUL
  char *host = static_cast<char *>(std::malloc(kMaxHostName + 1));
  int port = parseserver(text.c_str(), host);
  if (text.empty() ? port != -1 : std::strlen(host) > static_cast<std::size_t>(kMaxHostName)) std::abort();
  if (servertextusable(text.c_str())) {
    if (text[0] != '[' && std::strchr(host, ':')) std::abort();
    // A usable bracketed text: the address between the brackets, a port from 1 to 65535.
    if (text[0] == '[' && (!*host || std::strchr(host, ']') || port < 1 || port > 65535)) std::abort();
  }
  std::free(host);
  return 0;
}
