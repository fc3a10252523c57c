// Stream sockets over BSD sockets, non-blocking, each wait a poll() bounded by the deadline.
#include "tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "udpsockaddr.h"

// Waits until the socket is ready for the events or the deadline passes: 1 ready, 0 not.
static int waitfor(int fd, short events, tcpdeadline deadline) {
  for (;;) {
    pollfd p = {fd, events, 0};
    int r = poll(&p, 1, tcpmillisleft(deadline));
    if (r > 0) return 1;
    if (r == 0 || errno != EINTR) return 0;
  }
}

tcpsocket tcpconnect(const udpaddress &to, tcpdeadline deadline) {
  int fd = socket(to.family == 6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  // Small records go out at once: without it the request, written right after the
  // handshake's last flight, waits for that flight's acknowledgement (tens of ms).
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  auto a = tosockaddr<socklen_t>(to);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a.ss), a.len) != 0) {
    int err = 0;
    socklen_t len = sizeof err;
    if (errno != EINPROGRESS || !waitfor(fd, POLLOUT, deadline) ||
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      close(fd);
      return kNoSocket;
    }
  }
  return fd;
}

int tcpsend(tcpsocket s, const void *data, std::size_t n, tcpdeadline deadline) {
  int fd = static_cast<int>(s);
  const char *p = static_cast<const char *>(data);
  while (n > 0) {
    // MSG_NOSIGNAL: a peer that has gone gives an error here, not a signal to the host.
    ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
    if (sent > 0) {
      p += sent;
      n -= static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitfor(fd, POLLOUT, deadline)) return 0;
    } else {
      return 0;
    }
  }
  return 1;
}

long tcprecv(tcpsocket s, void *buf, std::size_t n, tcpdeadline deadline) {
  int fd = static_cast<int>(s);
  for (;;) {
    ssize_t got = recv(fd, buf, n, 0);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitfor(fd, POLLIN, deadline)) return -1;
  }
}

void tcpclose(tcpsocket s) { close(static_cast<int>(s)); }
