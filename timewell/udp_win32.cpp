// Datagram sockets over Windows Sockets 1.1 (started by the application object).
#include "udp.h"

#include <winsock2.h>
#include <windows.h>

#include <cstring>

udpsocket udpopen() {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<udpsocket>(s);
}

int udpbind(udpsocket s, std::uint16_t localport) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(localport);
  return bind(static_cast<SOCKET>(s), reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
}

int udpresolve(const char *host, std::uint32_t *addr) {
  unsigned long dotted = inet_addr(host);
  if (dotted != INADDR_NONE) {
    *addr = static_cast<std::uint32_t>(dotted);
    return 1;
  }
  hostent *h = gethostbyname(host);
  if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0]) return 0;
  std::memcpy(addr, h->h_addr_list[0], 4);
  return 1;
}

int udpsendto(udpsocket s, const void *data, std::size_t n, std::uint32_t addr, std::uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = addr;
  a.sin_port = htons(port);
  int sent = sendto(static_cast<SOCKET>(s), static_cast<const char *>(data), static_cast<int>(n), 0,
                    reinterpret_cast<sockaddr *>(&a), sizeof a);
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

long udprecvfrom(udpsocket s, void *buf, std::size_t n, std::uint32_t *addr, std::uint16_t *port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  int alen = sizeof a;
  // A datagram larger than the buffer fails with WSAEMSGSIZE.
  int got = recvfrom(static_cast<SOCKET>(s), static_cast<char *>(buf), static_cast<int>(n), 0,
                     reinterpret_cast<sockaddr *>(&a), &alen);
  if (got == SOCKET_ERROR) return -1;
  *addr = a.sin_addr.s_addr;
  *port = ntohs(a.sin_port);
  return got;
}

void udpclose(udpsocket s) { closesocket(static_cast<SOCKET>(s)); }
