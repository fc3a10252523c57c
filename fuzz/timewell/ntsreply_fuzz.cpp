// The extension fields of an authenticated reply, and the judging of the whole datagram with
// keys the target holds. The first byte's bit 0 puts the expected Unique Identifier into a
// field of its size when there is one, so that the input reaches the authenticator behind that
// check. Every field read must lie inside the datagram; a verdict of authentic needs the
// expected Unique Identifier and a tag that opens with S2C.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aessiv.h"
#include "nts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  static ntskeys keys;
  static ntsrequestkeys r;
  for (std::size_t i = 0; i < kNtsKeyBytes; ++i) keys.s2c[i] = static_cast<unsigned char>(0x80 + i);
  r.keys = &keys;
  for (std::size_t i = 0; i < kNtsUniqueIdBytes; ++i) r.uniqueid[i] = static_cast<unsigned char>(0x40 + i);

  std::vector<unsigned char> datagram(data + 1, data + size);   // exact size, for ASan
  const long length = static_cast<long>(datagram.size());
  ntsfields f;
  if (ntsreadfields(datagram.data(), length, &f)) {
    const unsigned char *begin = datagram.data(), *end = begin + datagram.size();
    if (f.uniqueid && (f.uniqueid < begin || f.uniqueid + f.uniqueidsize > end)) std::abort();
    if (f.authat >= 0) {
      if (f.authat < kSntpPacketSize || f.nonce < begin || f.nonce + f.noncesize > end ||
          f.sealed < f.nonce + f.noncesize || f.sealed + f.sealedsize > end || f.sealedsize < kSivTagSize)
        std::abort();
    }
    if ((data[0] & 1) && f.uniqueid && f.uniqueidsize == kNtsUniqueIdBytes)
      std::memcpy(datagram.data() + (f.uniqueid - begin), r.uniqueid, kNtsUniqueIdBytes);
  }
  ntsverdict v = ntsjudge(r, datagram.data(), length);
  if (v == kNtsAuthentic) {
    if (!ntsreadfields(datagram.data(), length, &f) || f.authat < 0 || f.uniqueids != 1 ||
        std::memcmp(f.uniqueid, r.uniqueid, kNtsUniqueIdBytes) != 0)
      std::abort();
    std::vector<unsigned char> plain(f.sealedsize);
    const sivitem ad[] = {{datagram.data(), static_cast<std::size_t>(f.authat)}, {f.nonce, f.noncesize}};
    if (!sivopen(keys.s2c, ad, 2, f.sealed, f.sealedsize, plain.data())) std::abort();
  }
  if (v == kNtsNak && (length < kSntpPacketSize || datagram[1] != 0)) std::abort();
  return 0;
}
