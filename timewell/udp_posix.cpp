// Datagram sockets over BSD sockets.
#include "udp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "resolve.h"
#include "udpsockaddr.h"

udpsocket udpopen(int family) {
  // Family 6 opens an IPv6 socket and any other value an IPv4 one; socket's -1 on failure becomes
  // kNoSocket.
  int s = socket(family == 6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
  return s < 0 ? kNoSocket : s;
}

int udpbind(udpsocket s, int family, std::uint16_t localport) {
  int fd = static_cast<int>(s);
  if (family == 6) {
    // Linux makes IPv6 sockets dual-stack by default, which would also take IPv4 port 1024.
    int on = 1;
    // A refused option fails the whole bind here, so an IPv6 socket never ends up bound
    // dual-stack.
    if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) return 0;
  }
  udpaddress any;
  any.family = family;   // all address bytes zero: the any-address of either family
  any.port = localport;
  // Port 0 in the address leaves the choice of port to bind.
  auto a = tosockaddr<socklen_t>(any);
  return bind(fd, reinterpret_cast<sockaddr *>(&a.ss), a.len) == 0;
}

int udpresolve4(const char *host, udpaddress *addr, netdeadline deadline) {
  *addr = udpaddress();
  addr->family = 4;
  // inet_addr already yields network order, so its four bytes go into the address unchanged.
  in_addr_t dotted = inet_addr(host);
  if (dotted != INADDR_NONE) {
    std::memcpy(addr->bytes, &dotted, 4);
    return 1;
  }
  std::vector<netaddress> found;
  if (!netresolve(host, 4, deadline, &found)) return 0;
  // Only the first address found is used; the port stays 0 from the reset above.
  static_cast<netaddress &>(*addr) = found[0];
  return 1;
}

int udpresolve6(const char *host, int byname, udpaddress *addr, netdeadline deadline) {
  *addr = udpaddress();
  std::vector<netaddress> found;
  // byname 0 never reaches the resolver: numeric6 parses with AI_NUMERICHOST and keeps any %zone
  // as the scope.
  if (byname ? !netresolve(host, 6, deadline, &found) : !numeric6(host, &found)) return 0;
  static_cast<netaddress &>(*addr) = found[0];
  return 1;
}

int udpsendto(udpsocket s, const void *data, std::size_t n, const udpaddress &to) {
  auto a = tosockaddr<socklen_t>(to);
  ssize_t sent = sendto(static_cast<int>(s), data, n, 0, reinterpret_cast<sockaddr *>(&a.ss), a.len);
  // A send that takes fewer than n bytes counts as a failure, like an error.
  return sent == static_cast<ssize_t>(n);
}

int udpwait(udpsocket s, int milliseconds) {
  int fd = static_cast<int>(s);
  // FD_SET cannot hold a descriptor at or above FD_SETSIZE, so such a socket always reports a
  // time-out.
  if (fd >= FD_SETSIZE) return 0;
  fd_set readset;
  FD_ZERO(&readset);
  FD_SET(fd, &readset);
  timeval tv;
  // The milliseconds split into seconds and microseconds, e.g. 1500 gives 1 s and 500000 µs.
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  int r = select(fd + 1, &readset, nullptr, nullptr, &tv);
  return r > 0 && FD_ISSET(fd, &readset);
}

long udprecvfrom(udpsocket s, void *buf, std::size_t n, udpaddress *from) {
  sockaddr_storage a;
  std::memset(&a, 0, sizeof a);
  socklen_t alen = sizeof a;
  // MSG_TRUNC reports the datagram's real length, so an oversized one fails here just as
  // Windows Sockets fails it, instead of being cut silently.
  ssize_t got = recvfrom(static_cast<int>(s), buf, n, MSG_TRUNC, reinterpret_cast<sockaddr *>(&a), &alen);
  // With MSG_TRUNC, got can exceed n: 70000 for a 65536-byte buffer means the datagram was cut, so
  // it is refused.
  if (got < 0 || static_cast<std::size_t>(got) > n) return -1;
  // A sender of another family fails the read even though its bytes were taken from the socket.
  if (!fromsockaddr(reinterpret_cast<sockaddr *>(&a), from)) return -1;
  return static_cast<long>(got);
}

void udpclose(udpsocket s) { close(static_cast<int>(s)); }
