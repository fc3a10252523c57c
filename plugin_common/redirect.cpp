// The redirect rule: the scheme, then where the target's host is. Hosts are read the way the
// download libraries read them (user information before the last "@" dropped, the port after
// the last ":" outside brackets dropped), and numeric hosts the way resolvers do, so that
// "127.1" or "0x7f000001" count as the loopback address they reach.
#include "redirect.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "netplace.h"

namespace {

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The scheme of an absolute URL, in lower case; "" when there is none.
std::string schemeof(const std::string &url) {
  std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::string();
  for (std::size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::string();
  }
  return lower(url.substr(0, colon));
}

// A numeric IPv4 host as resolvers read it.
bool ipv4(const std::string &host, std::uint32_t *address) {
  netaddress a;
  if (host.find(':') != std::string::npos || !netaddressfromtext(host, &a)) return false;
  *address = (std::uint32_t(a.bytes[0]) << 24) | (std::uint32_t(a.bytes[1]) << 16) |
             (std::uint32_t(a.bytes[2]) << 8) | a.bytes[3];
  return true;
}

bool loopback4(std::uint32_t a) {
  unsigned first = a >> 24;
  return first == 127 || first == 0;
}

// The 16 bytes of an IPv6 address (a zone after "%" ignored), with a dotted IPv4 tail.
bool ipv6(const std::string &text, unsigned char out[16]) {
  netaddress a;
  if (text.find(':') == std::string::npos || !netaddressfromtext(text, &a)) return false;
  std::memcpy(out, a.bytes, 16);
  return true;
}

bool loopback6(const unsigned char a[16]) {
  bool zero10 = true;
  for (int k = 0; k < 10; ++k) zero10 = zero10 && a[k] == 0;
  if (!zero10) return false;
  std::uint32_t last = (std::uint32_t(a[12]) << 24) | (std::uint32_t(a[13]) << 16) |
                       (std::uint32_t(a[14]) << 8) | a[15];
  if (a[10] == 0xFF && a[11] == 0xFF) return loopback4(last);        // ::ffff:127.0.0.1
  if (a[10] != 0 || a[11] != 0) return false;
  return last <= 1 || (last >> 24) == 127;                            // ::, ::1, ::127.0.0.1
}

}  // namespace

std::string urlhost(const std::string &url, bool *plain) {
  *plain = true;
  std::size_t colon = url.find(':');
  if (schemeof(url).empty() || url.compare(colon + 1, 2, "//") != 0) return std::string();
  std::size_t start = colon + 3;
  // Parsers disagree on where a host ends at a backslash; such a URL is judged unplain.
  std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  for (unsigned char c : authority)
    if (c <= 0x20 || c >= 0x7F || c == '\\') *plain = false;
  // Some parsers end the user information at the first "@", others at the last.
  std::size_t at = authority.rfind('@');
  if (at != std::string::npos && authority.find('@') != at) *plain = false;
  std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
  if (!host.empty() && host[0] == '[') {
    std::size_t close = host.find(']');
    unsigned char a[16];
    if (close == std::string::npos || !ipv6(host.substr(1, close - 1), a)) *plain = false;
    return close == std::string::npos ? host : host.substr(0, close + 1);
  }
  std::size_t port = host.rfind(':');
  if (port != std::string::npos) host.resize(port);
  if (host.find_first_of("%[]") != std::string::npos) *plain = false;
  return host;
}

bool loopbackhost(const std::string &text) {
  std::string host = lower(text);
  if (!host.empty() && host[0] == '[') {
    unsigned char a[16];
    std::size_t close = host.find(']');
    if (close == std::string::npos) return false;
    return ipv6(host.substr(1, close - 1), a) && loopback6(a);
  }
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (host == "localhost") return true;
  const std::string under = ".localhost";
  if (host.size() > under.size() && host.compare(host.size() - under.size(), under.size(), under) == 0)
    return true;
  std::uint32_t a;
  return ipv4(host, &a) && loopback4(a);
}

bool urlhostwellformed(const std::string &url) {
  std::size_t colon = url.find(':');
  if (schemeof(url).empty() || url.compare(colon + 1, 2, "//") != 0) return false;
  std::size_t start = colon + 3;
  std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::size_t at = authority.rfind('@');
  std::string hostport = at == std::string::npos ? authority : authority.substr(at + 1);
  std::string host, port;
  bool hasport = false;
  if (!hostport.empty() && hostport[0] == '[') {
    std::size_t close = hostport.find(']');
    if (close == std::string::npos) return true;   // judged as unplain by the rule itself
    host = hostport.substr(0, close + 1);
    std::string rest = hostport.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      hasport = true;
      port = rest.substr(1);
    }
  } else {
    std::size_t first = hostport.find(':');
    host = hostport.substr(0, first);
    if (first != std::string::npos) {
      hasport = true;
      port = hostport.substr(first + 1);
    }
    // A second port ("host:80:80") is read as part of the host by some parsers, as the port by
    // others.
    if (port.find(':') != std::string::npos) return false;
    // Empty labels: a leading dot, two dots in a row, more than one dot at the end.
    if (host.empty() || host[0] == '.' || host.find("..") != std::string::npos) return false;
  }
  if (hasport) {
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    if (!port.empty() && std::stoul(port) > 65535) return false;
  }
  return true;
}

netaddress urlhostorigin(const std::string &url) {
  bool plain;
  std::string host = lower(urlhost(url, &plain));
  netaddress a;
  if (!plain || host.empty()) return a;
  if (host[0] == '[') {
    if (!netaddressfromtext(host.substr(1, host.size() - 2), &a)) a = netaddress();
    return a;
  }
  if (host.back() == '.') host.pop_back();
  if (netaddressfromtext(host, &a)) return a;
  if (loopbackhost(host) || netownname(host)) {
    a.family = 4;
    a.bytes[0] = 127;
    a.bytes[3] = 1;
    return a;
  }
  std::vector<netaddress> listed = nethostsfile(host);
  return listed.empty() ? netaddress() : listed.front();
}

bool urlhostmaybereached(const netaddress &origin, const std::string &url) {
  bool plain;
  std::string host = lower(urlhost(url, &plain));
  if (host.empty()) return false;
  if (!plain) return true;   // left to redirectallowed, which knows what to do with it
  if (host[0] == '[' || netaddressfromtext(host.back() == '.' ? host.substr(0, host.size() - 1) : host, nullptr)) {
    netaddress target = urlhostorigin(url);
    return target.family == 0 || netmayconnect(origin, target);
  }
  if (host.back() == '.') host.pop_back();
  netaddress local;
  local.family = 4;
  local.bytes[0] = 127;
  local.bytes[3] = 1;
  if (loopbackhost(host) || netownname(host)) return netmayconnect(origin, local);
  for (const netaddress &listed : nethostsfile(host))
    if (!netmayconnect(origin, listed)) return false;
  return true;
}

bool redirectallowed(const std::string &from, const std::string &to) {
  std::string scheme = schemeof(to);
  if (scheme != "http" && scheme != "https") return false;
  if (!urlhostwellformed(to)) return false;
  bool fromplain, toplain;
  std::string fromhost = urlhost(from, &fromplain), tohost = urlhost(to, &toplain);
  if (loopbackhost(fromhost)) return true;   // within this machine, as the caller asked
  if (tohost.empty() || !toplain) return false;
  return !loopbackhost(tohost);
}
