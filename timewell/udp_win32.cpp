// Datagram sockets over Windows Sockets (started at version 1.1 by the application object;
// the IPv6 calls of ws2_32 serve any started version, from Windows XP on).
#include "udp.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "resolve.h"
#include "udpsockaddr.h"

// Older mingw-w64 headers lack it (mswsock.h of newer ones has it).
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

udpsocket udpopen(int family) {
  SOCKET s = socket(family == 6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
  if (s == INVALID_SOCKET) return kNoSocket;
  // By default an ICMP "port unreachable" for an earlier datagram makes the next recvfrom
  // fail with WSAECONNRESET: anyone who can forge one would end the wait for the server's
  // reply, as a stray datagram no longer can. Off, the error is never reported. A system
  // that refuses the call keeps its default, which is no worse than before.
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  return static_cast<udpsocket>(s);
}

int udpbind(udpsocket s, int family, std::uint16_t localport) {
  if (family == 6) {
    // IPv6 only is Windows' default already; said outright for systems configured otherwise.
    // Windows XP knows no such option and has no dual-stack sockets: its refusal is harmless.
    DWORD on = 1;
    setsockopt(static_cast<SOCKET>(s), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&on), sizeof on);
  }
  udpaddress any;
  any.family = family;   // all address bytes zero: the any-address of either family
  any.port = localport;
  auto a = tosockaddr<int>(any);
  return bind(static_cast<SOCKET>(s), reinterpret_cast<sockaddr *>(&a.ss), a.len) == 0;
}

int udpresolve4(const char *host, udpaddress *addr, netdeadline deadline) {
  *addr = udpaddress();
  addr->family = 4;
  unsigned long dotted = inet_addr(host);
  if (dotted != INADDR_NONE) {
    std::memcpy(addr->bytes, &dotted, 4);
    return 1;
  }
  std::vector<netaddress> found;
  if (!netresolve(host, 4, deadline, &found)) return 0;
  static_cast<netaddress &>(*addr) = found[0];
  return 1;
}

int udpresolve6(const char *host, int byname, udpaddress *addr, netdeadline deadline) {
  *addr = udpaddress();
  std::vector<netaddress> found;
  if (byname ? !netresolve(host, 6, deadline, &found) : !numeric6(host, &found)) return 0;
  static_cast<netaddress &>(*addr) = found[0];
  return 1;
}

int udpsendto(udpsocket s, const void *data, std::size_t n, const udpaddress &to) {
  auto a = tosockaddr<int>(to);
  int sent = sendto(static_cast<SOCKET>(s), static_cast<const char *>(data), static_cast<int>(n), 0,
                    reinterpret_cast<sockaddr *>(&a.ss), a.len);
  return sent == static_cast<int>(n);
}

int udpwait(udpsocket s, int milliseconds) {
  fd_set readset;
  FD_ZERO(&readset);
  FD_SET(static_cast<SOCKET>(s), &readset);
  timeval tv;
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  int r = select(0, &readset, nullptr, nullptr, &tv);
  return r > 0 && FD_ISSET(static_cast<SOCKET>(s), &readset);
}

long udprecvfrom(udpsocket s, void *buf, std::size_t n, udpaddress *from) {
  sockaddr_storage a;
  std::memset(&a, 0, sizeof a);
  int alen = sizeof a;
  // A datagram larger than the buffer fails with WSAEMSGSIZE.
  int got = recvfrom(static_cast<SOCKET>(s), static_cast<char *>(buf), static_cast<int>(n), 0,
                     reinterpret_cast<sockaddr *>(&a), &alen);
  if (got == SOCKET_ERROR) return -1;
  if (!fromsockaddr(reinterpret_cast<sockaddr *>(&a), from)) return -1;
  return got;
}

void udpclose(udpsocket s) { closesocket(static_cast<SOCKET>(s)); }
