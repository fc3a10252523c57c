// The key exchange's record reader on any bytes: what it takes from a finished response must
// be usable (cookies that fit a packet field, at most eight, a printable server name, a port), and reading
// the same bytes as they arrive, cut anywhere, must give "more" until the cut and then the
// same outcome as reading them whole.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "nts.h"

static void check(const ntskeys &k) {
  if (k.cookies.empty() || k.cookies.size() > kNtsCookies) std::abort();
  for (const ntscookie &c : k.cookies)
    if (c.empty() || c.size() > kNtsMaxCookie || c.size() % 4 != 0) std::abort();
  if (k.ntphost.size() > static_cast<std::size_t>(kMaxHostName)) std::abort();
  for (char c : k.ntphost)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) std::abort();
  if (k.ntpport < 1 || k.ntpport > 65535) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte says where the bytes are cut; an exact-size heap copy for ASan.
  std::vector<unsigned char> response(data + 1, data + size);
  const std::size_t cut = response.empty() ? 0 : data[0] % (response.size() + 1);
  ntskeys whole, first;
  ntskestate all = ntskeresponse(response.data(), response.size(), &whole);
  if (all == kNtsKeDone) check(whole);
  std::vector<unsigned char> prefix(response.begin(), response.begin() + static_cast<long>(cut));
  ntskestate part = ntskeresponse(prefix.data(), prefix.size(), &first);
  if (part != kNtsKeMore) {
    if (part != all) std::abort();
    if (all == kNtsKeDone && (first.cookies != whole.cookies || first.ntphost != whole.ntphost ||
                              first.ntpport != whole.ntpport))
      std::abort();
  }
  return 0;
}
