// The shared store as published by any program: the reader must stay inside the bytes it
// was given (an exact-size heap copy, so ASan sees a single byte beyond) and the handle
// value must read without overflow.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "storeformat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  char *view = static_cast<char *>(std::malloc(size ? size : 1));
  if (size) std::memcpy(view, data, size);
  for (const char *key : {"HWnd", "", "HWnd="}) {
    char *value = storefindvalue(view, size, key);
    if (value) {
      (void)storereadnumber(value);
      std::free(value);
    }
  }
  std::free(view);
  return 0;
}
