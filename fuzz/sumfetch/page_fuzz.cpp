// extractresult on any page bytes. The page goes through a file, as in the plug-in. An
// answer comes from one piece of at most 1023 bytes and never holds a line end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = [] {
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/fuzz-sumfetch-page." + std::to_string(getpid());
  }();
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  char *answer = nullptr;
  extractresult(path.c_str(), answer);
  if (answer) {
    if (std::strlen(answer) > 1023 - 30 - 7 || std::strchr(answer, '\n')) std::abort();
    std::free(answer);
  }
  std::remove(path.c_str());
  return 0;
}
