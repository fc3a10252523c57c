// SNTP reply handling: the first byte chooses Check or Set (bit 0) and whether the datagram
// keeps its own originate field (bit 1); the rest is the datagram, header bytes included.
// Unless kept, the originate field is made to match the request's stamp, as a real server's
// would, so that the input reaches the header and timestamp code behind the match. A reply is
// taken only from a server that has the time, and then on the era rule's scale.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fakeclock.h"
#include "sntp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  sntpquery q;
  q.setclock = data[0] & 1;
  static const unsigned char stamp[kSntpStampSize] = {0x5E, 0xC7, 0x00, 0x12, 0xA0, 0x3B, 0xFF, 0x01};
  std::memcpy(q.originate, stamp, sizeof stamp);
  // An exact-size heap copy, so that ASan sees any read past the datagram.
  std::vector<unsigned char> datagram(data + 1, data + size);
  const long length = static_cast<long>(datagram.size());
  if (!(data[0] & 2) && length >= kSntpOriginateAt + kSntpStampSize)
    std::memcpy(datagram.data() + kSntpOriginateAt, stamp, sizeof stamp);
  g_fakeclock = fakeclockstate();
  if (!sntpanswers(q, datagram.data(), length)) return 0;
  int ok = sntpreply(q, datagram.data(), length, 0);
  if (g_fakeclock.calls && (g_fakeclock.last.milliseconds < 0 || g_fakeclock.last.milliseconds > 999)) std::abort();
  if (!ok) return 0;
  const unsigned char *r = datagram.data();
  const int leap = r[0] >> 6, mode = r[0] & 7, stratum = r[1];
  if (leap == 3 || mode != 4 || stratum == 0 || stratum > 15) std::abort();
  static const unsigned char zero[kSntpStampSize] = {};
  if (std::memcmp(r + kSntpTransmitAt, zero, kSntpStampSize) == 0) std::abort();
  const std::uint32_t seconds = std::uint32_t(r[40]) << 24 | std::uint32_t(r[41]) << 16 | std::uint32_t(r[42]) << 8 | r[43];
  if (q.serversecs != sntpunixseconds(seconds) || q.serversecs < 0 || q.serversecs > 4233462143LL) std::abort();
  if (g_fakeclock.calls != q.setclock) std::abort();
  return 0;
}
