// Test code: uses the platform's sockets directly.
#include "udpresponder.h"

#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
typedef int socklen_t;
// Sockets are held as long long so that a Windows SOCKET and a POSIX int descriptor both fit, and
// -1 can mean none.
static void closesock(long long s) { closesocket(static_cast<SOCKET>(s)); }
static bool badsock(long long s) { return s == static_cast<long long>(INVALID_SOCKET); }
// A static object starts Winsock 2.2 before main runs, so every socket call below can work; its
// result is not checked.
static struct wsastart {
  wsastart() { WSADATA d; WSAStartup(MAKEWORD(2, 2), &d); }
} g_wsa;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
static void closesock(long long s) { close(static_cast<int>(s)); }
static bool badsock(long long s) { return s < 0; }
#endif

// A socket on the given address and a free port; -1 when none can be made.
static long long openbound(const char *address, int *port) {
  sockaddr_storage a;
  std::memset(&a, 0, sizeof a);
  socklen_t len;
  sockaddr_in6 *a6 = reinterpret_cast<sockaddr_in6 *>(&a);
  sockaddr_in *a4 = reinterpret_cast<sockaddr_in *>(&a);
  // IPv6 is tried first; text that parses as neither family gives -1, so ok() reports false.
  if (inet_pton(AF_INET6, address, &a6->sin6_addr) == 1) {
    a6->sin6_family = AF_INET6;
    len = sizeof *a6;
  } else if (inet_pton(AF_INET, address, &a4->sin_addr) == 1) {
    a4->sin_family = AF_INET;
    len = sizeof *a4;
  } else {
    return -1;
  }
  // Port zero, left by the memset, lets the system choose a free port at bind.
  long long s = static_cast<long long>(socket(a.ss_family, SOCK_DGRAM, 0));
  if (badsock(s)) return -1;
  if (bind(s, reinterpret_cast<sockaddr *>(&a), len) != 0) {
    closesock(s);
    return -1;
  }
  // getsockname needs the buffer's size again, because bind's call left len at the family's size;
  // it reads back the chosen port.
  len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
  if (port) *port = ntohs(a.ss_family == AF_INET6 ? a6->sin6_port : a4->sin_port);
  return s;
}

udpresponder::udpresponder(mode m, std::string answer, int waitseconds, const char *address,
                           std::size_t forgerysize)
    : m_mode(m), m_answer(std::move(answer)), m_wait(waitseconds), m_forgerysize(forgerysize) {
  m_sock = openbound(address, &m_port);
  // With no socket, no thread is started, so request() and the destructor find nothing to join.
  if (m_sock < 0) return;
  // A second socket on the same address but its own port is the spoofing sender.
  if (m_mode == spoofed || m_mode == spoofedfirst) m_other = openbound(address, nullptr);
  m_thread = std::thread(&udpresponder::run, this);
}

udpresponder::~udpresponder() {
  // The thread is joined before the sockets close, so run never uses a closed socket.
  if (m_thread.joinable()) m_thread.join();
  if (m_sock >= 0) closesock(m_sock);
  if (m_other >= 0) closesock(m_other);
}

std::string udpresponder::request() {
  if (m_thread.joinable()) m_thread.join();
  return m_request;
}

int udpresponder::requestport() {
  if (m_thread.joinable()) m_thread.join();
  return m_fromport;
}

void udpresponder::run() {
  // Wait a bounded time for the client's datagram, so a test that never sends still ends.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(m_sock, &set);
  // After m_wait seconds with no datagram, select returns 0 and run ends with m_request empty and
  // m_fromport 0.
  timeval tv = {m_wait, 0};
  if (select(static_cast<int>(m_sock + 1), &set, nullptr, nullptr, &tv) <= 0) return;
  char buf[2048];
  sockaddr_storage from;
  socklen_t flen = sizeof from;
  // A datagram longer than 2048 bytes is cut to the buffer.
  int n = static_cast<int>(recvfrom(m_sock, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &flen));
  if (n < 0) return;
  m_request.assign(buf, static_cast<std::size_t>(n));
  m_fromport = ntohs(from.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&from)->sin6_port
                                                : reinterpret_cast<sockaddr_in *>(&from)->sin_port);
  if (m_mode == silent) return;
  // A request under 48 bytes has no transmit timestamp to copy, so eight zero bytes stand in.
  std::string stamp = m_request.size() >= 48 ? m_request.substr(40, 8) : std::string(8, '\0');
  if (m_mode != reply && m_mode != copiedstamps) {
    std::string forgery(m_forgerysize < 48 ? 48 : m_forgerysize, '\0');
    forgery[0] = 0x1C;   // version 3, server, stratum 1, transmit fraction 1: a time it would take
    forgery[1] = 1;
    forgery[47] = 1;
    bool ownport = m_mode == forged || m_mode == forgedfirst;
    std::string originate = stamp;
    // Flipping the last byte's low bit makes the originate differ from the request in exactly one
    // bit.
    if (ownport) originate[7] = static_cast<char>(originate[7] ^ 1);
    forgery.replace(24, 8, originate);
    sendto(ownport ? m_sock : m_other, forgery.data(), static_cast<int>(forgery.size()), 0,
           reinterpret_cast<sockaddr *>(&from), flen);
  }
  if (m_mode == reply || m_mode == spoofedfirst || m_mode == forgedfirst || m_mode == copiedstamps) {
    std::string answer = m_answer;
    // An answer under 32 bytes goes out unchanged.
    if (answer.size() >= 32) answer.replace(24, 8, stamp);
    if (m_mode == copiedstamps && answer.size() >= 48) {
      answer.replace(32, 8, stamp);
      answer.replace(40, 8, stamp);
    }
    sendto(m_sock, answer.data(), static_cast<int>(answer.size()), 0, reinterpret_cast<sockaddr *>(&from), flen);
  }
}
