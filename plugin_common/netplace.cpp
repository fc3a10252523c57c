// The rule of where a connection may go, as a table of address ranges, and the numeric-host
// reading and hosts-file look-up that let a host be judged by its text where a proxy, not
// this machine, resolves it. Platform-free; the interface addresses, the host name and the
// hosts file's place come from netplace_posix.cpp / netplace_win32.cpp.
//
// Decided beyond the usual private ranges: 192.0.0.0/24 (protocol assignments: DS-Lite and
// NAT64 discovery, always inside a provider's or a home network), 198.18.0.0/15 (benchmark
// networks, which labs use as private ones), multicast and the reserved 240.0.0.0/4 with the
// broadcast address count as private: no page on the web is served from them, and a request
// sent there stays on the local network. Documentation ranges (192.0.2.0/24 and the like) are
// left public, like any other address that is not in the table. IPv4 carried in IPv6 (mapped,
// compatible, and the well-known NAT64 prefix, which a gateway turns into that IPv4 address)
// is judged as the IPv4 address; 6to4 (2002::/16) is not, since it reaches the 6to4 site and
// not the IPv4 address inside.
#include "netplace.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

struct range {
  int family;
  unsigned char prefix[16];
  int bits;
  netplace place;
};

// Looked through in order; the first range that holds the address decides.
const range kRanges[] = {
    {4, {0}, 8, netplace::thismachine},                   // 0.0.0.0/8: "this host" (0.0.0.0 reaches it)
    {4, {127}, 8, netplace::thismachine},                 // loopback
    {4, {10}, 8, netplace::privatenet},                   // private
    {4, {100, 64}, 10, netplace::privatenet},             // shared address space (carrier NAT)
    {4, {169, 254}, 16, netplace::privatenet},            // link-local (cloud metadata services)
    {4, {172, 16}, 12, netplace::privatenet},             // private
    {4, {192, 0, 0}, 24, netplace::privatenet},           // protocol assignments
    {4, {192, 168}, 16, netplace::privatenet},            // private
    {4, {198, 18}, 15, netplace::privatenet},             // benchmark networks
    {4, {224}, 4, netplace::privatenet},                  // multicast
    {4, {240}, 4, netplace::privatenet},                  // reserved, and broadcast
    {6, {0}, 128, netplace::thismachine},                 // ::
    {6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128, netplace::thismachine},   // ::1
    {6, {0x00, 0x64, 0xff, 0x9b, 0x00, 0x01}, 48, netplace::privatenet},   // NAT64 for local use
    {6, {0xfc}, 7, netplace::privatenet},                 // unique-local
    {6, {0xfe, 0x80}, 10, netplace::privatenet},          // link-local
    {6, {0xfe, 0xc0}, 10, netplace::privatenet},          // site-local (deprecated)
    {6, {0xff}, 8, netplace::privatenet},                 // multicast
};

bool within(const netaddress &a, const range &r) {
  if (a.family != r.family) return false;
  int whole = r.bits / 8, rest = r.bits % 8;
  for (int i = 0; i < whole; ++i)
    if (a.bytes[i] != r.prefix[i]) return false;
  if (rest == 0) return true;
  unsigned char mask = static_cast<unsigned char>(0xFF << (8 - rest));
  return (a.bytes[whole] & mask) == (r.prefix[whole] & mask);
}

// The IPv4 address an IPv6 one carries where the table judges it as that: mapped
// (::ffff:a.b.c.d), compatible (::a.b.c.d, beyond :: and ::1) and NAT64 (64:ff9b::a.b.c.d).
bool embedded4(const netaddress &a, netaddress *v4) {
  if (a.family != 6) return false;
  static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  static const unsigned char compat[12] = {0};
  static const unsigned char nat64[12] = {0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
  bool carries = std::memcmp(a.bytes, mapped, 12) == 0 || std::memcmp(a.bytes, nat64, 12) == 0;
  if (!carries && std::memcmp(a.bytes, compat, 12) == 0) {
    std::uint32_t last = (std::uint32_t(a.bytes[12]) << 24) | (std::uint32_t(a.bytes[13]) << 16) |
                         (std::uint32_t(a.bytes[14]) << 8) | a.bytes[15];
    carries = last > 1;
  }
  if (!carries) return false;
  *v4 = netaddress();
  v4->family = 4;
  std::memcpy(v4->bytes, a.bytes + 12, 4);
  return true;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// One part of a numeric IPv4 host as inet_aton reads it: decimal, octal after "0", hex after
// "0x". False when the part is not a number.
bool numberpart(const std::string &part, std::uint64_t *value) {
  if (part.empty()) return false;
  int base = 10;
  std::size_t i = 0;
  if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    i = 2;
    if (i == part.size()) return false;
  } else if (part[0] == '0') {
    base = 8;
  }
  std::uint64_t v = 0;
  for (; i < part.size(); ++i) {
    int d;
    unsigned char c = static_cast<unsigned char>(part[i]);
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (d >= base) return false;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = v;
  return true;
}

// A numeric IPv4 host: one to four parts, the last filling the bytes that remain.
bool ipv4(const std::string &host, std::uint32_t *address) {
  std::uint64_t parts[4];
  std::size_t n = 0, start = 0;
  for (;;) {
    std::size_t dot = host.find('.', start);
    if (n == 4) return false;
    if (!numberpart(host.substr(start, dot == std::string::npos ? std::string::npos : dot - start), &parts[n]))
      return false;
    ++n;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  std::uint64_t a = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (parts[i] > 0xFF) return false;
    a |= parts[i] << (24 - 8 * i);
  }
  std::uint64_t room = n == 1 ? 0xFFFFFFFFull : (1ull << (8 * (5 - n))) - 1;
  if (parts[n - 1] > room) return false;
  *address = static_cast<std::uint32_t>(a | parts[n - 1]);
  return true;
}

// The 16 bytes of an IPv6 address (a zone after "%" ignored), with a dotted IPv4 tail.
bool ipv6(std::string text, unsigned char out[16]) {
  std::size_t zone = text.find('%');
  if (zone != std::string::npos) text.resize(zone);
  unsigned head[8], tail[8];
  std::size_t nhead = 0, ntail = 0;
  unsigned *words = head;
  std::size_t *count = &nhead;
  bool gap = false;
  std::size_t i = 0;
  if (text.compare(0, 2, "::") == 0) {
    gap = true;
    words = tail;
    count = &ntail;
    i = 2;
  }
  while (i < text.size()) {
    if (nhead + ntail >= 8) return false;
    std::size_t end = text.find(':', i);
    std::string word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    if (end == std::string::npos && word.find('.') != std::string::npos) {
      std::uint32_t v4;
      if (nhead + ntail > 6) return false;
      if (word.find_first_not_of("0123456789.") != std::string::npos || !ipv4(word, &v4)) return false;
      words[(*count)++] = v4 >> 16;
      words[(*count)++] = v4 & 0xFFFF;
      break;
    }
    if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return false;
    words[(*count)++] = static_cast<unsigned>(std::stoul(word, nullptr, 16));
    if (end == std::string::npos) break;
    i = end + 1;
    if (i < text.size() && text[i] == ':') {
      if (gap) return false;
      gap = true;
      words = tail;
      count = &ntail;
      ++i;
    } else if (i == text.size()) {
      return false;   // a single colon at the end
    }
  }
  std::size_t n = nhead + ntail;
  if (gap ? n > 7 : n != 8) return false;
  unsigned all[8] = {0};
  for (std::size_t k = 0; k < nhead; ++k) all[k] = head[k];
  for (std::size_t k = 0; k < ntail; ++k) all[8 - ntail + k] = tail[k];
  for (int k = 0; k < 8; ++k) {
    out[2 * k] = static_cast<unsigned char>(all[k] >> 8);
    out[2 * k + 1] = static_cast<unsigned char>(all[k] & 0xFF);
  }
  return true;
}

}  // namespace

netplace netplaceof(const netaddress &a) {
  netaddress v4;
  if (embedded4(a, &v4)) return netplaceof(v4);
  if (a.family != 4 && a.family != 6) return netplace::publicnet;
  // The table's own entries for this machine first: they need no look at the interfaces.
  for (const range &r : kRanges)
    if (r.place == netplace::thismachine && within(a, r)) return netplace::thismachine;
  if (netinterfaceaddress(a)) return netplace::thismachine;
  for (const range &r : kRanges)
    if (within(a, r)) return r.place;
  return netplace::publicnet;
}

bool netmayconnect(const netaddress &origin, const netaddress &target) {
  if (target.family != 4 && target.family != 6) return false;
  if (origin.family == 4 || origin.family == 6) {
    if (netplaceof(origin) != netplace::publicnet) return true;
  }
  return netplaceof(target) == netplace::publicnet;
}

bool netaddressfromtext(const std::string &text, netaddress *out) {
  netaddress a;
  std::uint32_t v4;
  if (text.find(':') != std::string::npos) {
    if (!ipv6(text, a.bytes)) return false;
    a.family = 6;
  } else {
    if (!ipv4(text, &v4)) return false;
    a.family = 4;
    a.bytes[0] = static_cast<unsigned char>(v4 >> 24);
    a.bytes[1] = static_cast<unsigned char>(v4 >> 16);
    a.bytes[2] = static_cast<unsigned char>(v4 >> 8);
    a.bytes[3] = static_cast<unsigned char>(v4);
  }
  if (out) *out = a;
  return true;
}

bool netownname(const std::string &name) {
  std::string own = lower(nethostname());
  return !own.empty() && own == lower(name);
}

std::vector<netaddress> nethostsfile(const std::string &name) {
  std::vector<netaddress> found;
  std::string want = lower(name);
  if (want.empty()) return found;
  std::ifstream file(nethostspath());
  std::string line;
  // Lines of "address name alias...", "#" starting a comment; a line that is too long for a
  // hosts file is no entry.
  while (std::getline(file, line)) {
    if (line.size() > 4096) continue;
    std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    std::string address, alias;
    netaddress a;
    if (!(fields >> address) || !netaddressfromtext(address, &a)) continue;
    while (fields >> alias)
      if (lower(alias) == want) {
        found.push_back(a);
        break;
      }
  }
  return found;
}
