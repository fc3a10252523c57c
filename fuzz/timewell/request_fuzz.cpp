// The whole request path of the time plug-in: any bytes as a host's request block; the answer
// must be one of the frame's forms and every block must be freed (LeakSanitizer watches).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostblock.h"
#include "saori.h"
#include "timewell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  char *block = hostalloc(size);
  if (size) std::memcpy(block, data, size);
  long len = static_cast<long>(size);
  static timewellstate state;
  char *answer = saorirequest(block, &len, timewelldispatch, &state);
  if (!answer) std::abort();
  std::string a(answer, static_cast<std::size_t>(len));
  hostfree(answer);
  if (a.compare(0, 10, "SAORI/1.0 ") != 0 || a.size() < 4 || a.compare(a.size() - 4, 4, "\r\n\r\n") != 0)
    std::abort();
  return 0;
}
