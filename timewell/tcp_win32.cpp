// Stream sockets over Windows Sockets (started at version 1.1 by the application object),
// non-blocking, each wait a select() bounded by the deadline.
#include "tcp.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "udpsockaddr.h"

// Waits until the socket is readable (or, for writing, writable; a failed connect shows in
// the exception set) or the deadline passes: 1 ready, 0 not.
static int waitfor(SOCKET s, bool write, tcpdeadline deadline) {
  fd_set set, failed;
  FD_ZERO(&set);
  FD_ZERO(&failed);
  FD_SET(s, &set);
  FD_SET(s, &failed);
  int ms = tcpmillisleft(deadline);
  timeval tv;
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  int r = select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &tv);
  return r > 0 && FD_ISSET(s, &set) && !FD_ISSET(s, &failed);
}

tcpsocket tcpconnect(const udpaddress &to, tcpdeadline deadline) {
  SOCKET s = socket(to.family == 6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return kNoSocket;
  // Small records go out at once: without it the request, written right after the
  // handshake's last flight, waits for that flight's acknowledgement (tens of ms).
  BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
  u_long nonblocking = 1;
  auto a = tosockaddr<int>(to);
  if (ioctlsocket(s, FIONBIO, &nonblocking) != 0 ||
      (connect(s, reinterpret_cast<sockaddr *>(&a.ss), a.len) != 0 &&
       (WSAGetLastError() != WSAEWOULDBLOCK || !waitfor(s, true, deadline)))) {
    closesocket(s);
    return kNoSocket;
  }
  return static_cast<tcpsocket>(s);
}

int tcpsend(tcpsocket s, const void *data, std::size_t n, tcpdeadline deadline) {
  SOCKET sock = static_cast<SOCKET>(s);
  const char *p = static_cast<const char *>(data);
  while (n > 0) {
    int chunk = n > 65536 ? 65536 : static_cast<int>(n);
    int sent = send(sock, p, chunk, 0);
    if (sent > 0) {
      p += sent;
      n -= static_cast<std::size_t>(sent);
    } else if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      if (!waitfor(sock, true, deadline)) return 0;
    } else {
      return 0;
    }
  }
  return 1;
}

long tcprecv(tcpsocket s, void *buf, std::size_t n, tcpdeadline deadline) {
  SOCKET sock = static_cast<SOCKET>(s);
  int chunk = n > 65536 ? 65536 : static_cast<int>(n);
  for (;;) {
    int got = recv(sock, static_cast<char *>(buf), chunk, 0);
    if (got >= 0) return got;
    if (WSAGetLastError() != WSAEWOULDBLOCK || !waitfor(sock, false, deadline)) return -1;
  }
}

void tcpclose(tcpsocket s) { closesocket(static_cast<SOCKET>(s)); }
