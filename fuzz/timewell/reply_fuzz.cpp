// SNTP reply handling: the first byte chooses Check or Set, the rest is the datagram.
#include <cstdint>
#include <cstdlib>

#include "fakeclock.h"
#include "sntp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  sntpquery q;
  q.setclock = data[0] & 1;
  g_fakeclock = fakeclockstate();
  int ok = sntpreply(q, data + 1, static_cast<long>(size - 1), 0);
  if (ok && q.serversecs < 0) std::abort();
  if (g_fakeclock.calls && (g_fakeclock.last.milliseconds < 0 || g_fakeclock.last.milliseconds > 999)) std::abort();
  return 0;
}
