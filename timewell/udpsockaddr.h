// The conversion between udpaddress and the socket addresses of both families, shared by
// the platform files: each includes its own socket headers first, which declare the same
// sockaddr_in and sockaddr_in6 layouts, byte-order calls and getaddrinfo.
#pragma once
#include <cstring>
#include <vector>

#include "udp.h"

namespace {

// A socket address of either family and the size that goes with it (socklen_t or int).
template <typename Len>
struct sockaddrany {
  sockaddr_storage ss;
  Len len;
};

template <typename Len>
sockaddrany<Len> tosockaddr(const udpaddress &a) {
  sockaddrany<Len> out;
  std::memset(&out, 0, sizeof out);
  if (a.family == 6) {
    sockaddr_in6 *s6 = reinterpret_cast<sockaddr_in6 *>(&out.ss);
    s6->sin6_family = AF_INET6;
    std::memcpy(&s6->sin6_addr, a.bytes, 16);
    s6->sin6_scope_id = a.scope;
    s6->sin6_port = htons(a.port);
    out.len = sizeof *s6;
  } else {
    sockaddr_in *s4 = reinterpret_cast<sockaddr_in *>(&out.ss);
    s4->sin_family = AF_INET;
    std::memcpy(&s4->sin_addr, a.bytes, 4);
    s4->sin_port = htons(a.port);
    out.len = sizeof *s4;
  }
  return out;
}

// False for a family other than IPv4 and IPv6.
inline bool fromsockaddr(const sockaddr *sa, udpaddress *a) {
  *a = udpaddress();
  if (sa->sa_family == AF_INET6) {
    const sockaddr_in6 *s6 = reinterpret_cast<const sockaddr_in6 *>(sa);
    a->family = 6;
    std::memcpy(a->bytes, &s6->sin6_addr, 16);
    a->scope = s6->sin6_scope_id;
    a->port = ntohs(s6->sin6_port);
    return true;
  }
  if (sa->sa_family == AF_INET) {
    const sockaddr_in *s4 = reinterpret_cast<const sockaddr_in *>(sa);
    a->family = 4;
    std::memcpy(a->bytes, &s4->sin_addr, 4);
    a->port = ntohs(s4->sin_port);
    return true;
  }
  return false;
}

// A numeric IPv6 address (with an optional %zone), without any lookup: 1 with it in *out.
inline int numeric6(const char *host, std::vector<netaddress> *out) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo *list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return 0;
  udpaddress a;
  bool ok = fromsockaddr(list->ai_addr, &a) && a.family == 6;
  freeaddrinfo(list);
  if (ok) out->assign(1, a);
  return ok ? 1 : 0;
}

}  // namespace
