// The redirect rule: the scheme, then where the target's host is. Hosts are read the way the
// download libraries read them (user information before the last "@" dropped, the port after
// the last ":" outside brackets dropped), and numeric hosts the way resolvers do, so that
// "127.1" or "0x7f000001" count as the loopback address they reach.
#include "redirect.h"

#include <cctype>
#include <cstdint>
#include <vector>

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
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = host.find('.', start);
    std::uint64_t v;
    if (!numberpart(host.substr(start, dot == std::string::npos ? std::string::npos : dot - start), &v))
      return false;
    parts.push_back(v);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 4) return false;
  std::uint64_t a = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] > 0xFF) return false;
    a |= parts[i] << (24 - 8 * i);
  }
  std::uint64_t room = parts.size() == 1 ? 0xFFFFFFFFull : (1ull << (8 * (5 - parts.size()))) - 1;
  if (parts.back() > room) return false;
  *address = static_cast<std::uint32_t>(a | parts.back());
  return true;
}

bool loopback4(std::uint32_t a) {
  unsigned first = a >> 24;
  return first == 127 || first == 0;
}

// The 16 bytes of an IPv6 address (a zone after "%" ignored), with a dotted IPv4 tail.
bool ipv6(std::string text, unsigned char out[16]) {
  std::size_t zone = text.find('%');
  if (zone != std::string::npos) text.resize(zone);
  std::vector<unsigned> head, tail;
  std::vector<unsigned> *words = &head;
  bool gap = false;
  std::size_t i = 0;
  if (text.compare(0, 2, "::") == 0) {
    gap = true;
    words = &tail;
    i = 2;
  }
  while (i < text.size()) {
    std::size_t end = text.find(':', i);
    std::string word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    if (end == std::string::npos && word.find('.') != std::string::npos) {
      std::uint32_t v4;
      if (word.find_first_not_of("0123456789.") != std::string::npos || !ipv4(word, &v4)) return false;
      words->push_back(v4 >> 16);
      words->push_back(v4 & 0xFFFF);
      i = text.size();
      break;
    }
    if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return false;
    words->push_back(static_cast<unsigned>(std::stoul(word, nullptr, 16)));
    if (end == std::string::npos) {
      i = text.size();
      break;
    }
    i = end + 1;
    if (i < text.size() && text[i] == ':') {
      if (gap) return false;
      gap = true;
      words = &tail;
      ++i;
    } else if (i == text.size()) {
      return false;   // a single colon at the end
    }
  }
  std::size_t n = head.size() + tail.size();
  if (gap ? n > 7 : n != 8) return false;
  std::vector<unsigned> all(head);
  all.resize(8 - tail.size(), 0);
  all.insert(all.end(), tail.begin(), tail.end());
  for (int k = 0; k < 8; ++k) {
    out[2 * k] = static_cast<unsigned char>(all[k] >> 8);
    out[2 * k + 1] = static_cast<unsigned char>(all[k] & 0xFF);
  }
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

bool redirectallowed(const std::string &from, const std::string &to) {
  std::string scheme = schemeof(to);
  if (scheme != "http" && scheme != "https") return false;
  bool fromplain, toplain;
  std::string fromhost = urlhost(from, &fromplain), tohost = urlhost(to, &toplain);
  if (loopbackhost(fromhost)) return true;   // within this machine, as the caller asked
  if (tohost.empty() || !toplain) return false;
  return !loopbackhost(tohost);
}
