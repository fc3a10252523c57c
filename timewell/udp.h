// The few datagram-socket calls the SNTP exchange needs, over Windows Sockets or BSD sockets,
// for IPv4 and IPv6. Addresses cross this header as bytes in network order, ports in host
// order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "netaddress.h"

typedef std::intptr_t udpsocket;
// The largest payload a UDP datagram can carry (IPv6's 65,527 bytes, rounded up): a buffer
// of this size takes any datagram whole.
const std::size_t kUdpLargestPayload = 65536;
const udpsocket kNoSocket = -1;

// A peer of a datagram: where a request goes and where a reply came from.
struct udpaddress : netaddress {
  std::uint16_t port = 0;
};

// The same family, address and port; the zone is not compared (a reply carries the one it
// arrived on).
inline bool udpsamepeer(const udpaddress &a, const udpaddress &b) {
  return a.family == b.family && a.port == b.port &&
         std::memcmp(a.bytes, b.bytes, a.family == 6 ? 16 : 4) == 0;
}

// 4 or 6; kNoSocket on failure. On Windows the socket ignores ICMP errors (see udp_win32.cpp).
udpsocket udpopen(int family);
// To the family's any-address and the given port (0: one the system picks at random); an IPv6 socket takes IPv6 only, so that it
// and an IPv4 socket on the same port leave each other alone. 1 on success.
int udpbind(udpsocket s, int family, std::uint16_t localport);
// IPv4: a dotted address is taken as it is; anything else is looked up by name, until the
// deadline at the latest (resolve.h).
int udpresolve4(const char *host, udpaddress *addr, netdeadline deadline);
// IPv6: a numeric address (with an optional %zone), or with byname 1 also a name to look up,
// until the deadline at the latest.
int udpresolve6(const char *host, int byname, udpaddress *addr, netdeadline deadline);
int udpsendto(udpsocket s, const void *data, std::size_t n, const udpaddress &to);
// 1 when a datagram is waiting within the given milliseconds; 0 on time-out or error.
int udpwait(udpsocket s, int milliseconds);
// Reads one datagram of at most n bytes. Returns its length, or -1 on error; a datagram too
// large for the buffer is an error on every platform.
long udprecvfrom(udpsocket s, void *buf, std::size_t n, udpaddress *from);
void udpclose(udpsocket s);
