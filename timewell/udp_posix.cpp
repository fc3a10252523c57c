// Datagram sockets over BSD sockets.
#include "udp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

udpsocket udpopen() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  return s < 0 ? kNoSocket : s;
}

int udpbind(udpsocket s, std::uint16_t localport) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(localport);
  return bind(static_cast<int>(s), reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
}

int udpresolve(const char *host, std::uint32_t *addr) {
  in_addr_t dotted = inet_addr(host);
  if (dotted != INADDR_NONE) {
    *addr = dotted;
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
  ssize_t sent = sendto(static_cast<int>(s), data, n, 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
  return sent == static_cast<ssize_t>(n);
}

int udpwait(udpsocket s, int milliseconds) {
  int fd = static_cast<int>(s);
  if (fd >= FD_SETSIZE) return 0;
  fd_set readset;
  FD_ZERO(&readset);
  FD_SET(fd, &readset);
  timeval tv;
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  int r = select(fd + 1, &readset, nullptr, nullptr, &tv);
  return r > 0 && FD_ISSET(fd, &readset);
}

long udprecvfrom(udpsocket s, void *buf, std::size_t n, std::uint32_t *addr, std::uint16_t *port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  socklen_t alen = sizeof a;
  // MSG_TRUNC reports the datagram's real length, so an oversized one fails here just as
  // Windows Sockets fails it, instead of being cut silently.
  ssize_t got = recvfrom(static_cast<int>(s), buf, n, MSG_TRUNC, reinterpret_cast<sockaddr *>(&a), &alen);
  if (got < 0 || static_cast<std::size_t>(got) > n) return -1;
  *addr = a.sin_addr.s_addr;
  *port = ntohs(a.sin_port);
  return static_cast<long>(got);
}

void udpclose(udpsocket s) { close(static_cast<int>(s)); }
