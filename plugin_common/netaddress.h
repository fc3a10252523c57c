// An IP address of either family as bytes in network order, and the deadline type that every
// blocking network call of the plug-ins takes. Shared by the name lookup (resolve.h), the rule
// of where a connection may go (netplace.h), the downloads and the time plug-in's sockets.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstring>

struct netaddress {
  int family = 0;                  // 4 or 6; 0 for none
  unsigned char bytes[16] = {};    // IPv4 in the first 4 bytes
  std::uint32_t scope = 0;         // the zone (interface) of a link-local IPv6 address
};

inline bool netsameaddress(const netaddress &a, const netaddress &b) {
  return a.family == b.family && std::memcmp(a.bytes, b.bytes, a.family == 6 ? 16 : 4) == 0;
}

// A request's deadline: one value handed from the command down to every call that can block.
typedef std::chrono::steady_clock::time_point netdeadline;

// Milliseconds left until the deadline, 0 once it has passed.
inline int netmillisleft(netdeadline deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  if (left <= 0) return 0;
  return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
}
