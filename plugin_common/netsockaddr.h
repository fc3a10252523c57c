// The address of one getaddrinfo entry as a netaddress, shared by the platform files of the
// name lookup: each includes its own socket headers first, which declare the same sockaddr_in,
// sockaddr_in6 and addrinfo layouts.
#pragma once
#include <cstring>

#include "netaddress.h"

// False for an entry of another family than the one asked for (4 or 6).
inline bool netaddressof(const addrinfo *a, int family, netaddress *out) {
  *out = netaddress();
  if (family == 4 && a->ai_family == AF_INET) {
    out->family = 4;
    std::memcpy(out->bytes, &reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr, 4);
    return true;
  }
  if (family == 6 && a->ai_family == AF_INET6) {
    const sockaddr_in6 *s6 = reinterpret_cast<const sockaddr_in6 *>(a->ai_addr);
    out->family = 6;
    std::memcpy(out->bytes, &s6->sin6_addr, 16);
    out->scope = s6->sin6_scope_id;
    return true;
  }
  return false;
}
