// Test code: uses the platform's sockets directly.
#include "udpresponder.h"

#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
typedef int socklen_t;
static void closesock(long long s) { closesocket(static_cast<SOCKET>(s)); }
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
#endif

static long long openbound(int *port) {
  long long s = static_cast<long long>(socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
  if (port) *port = ntohs(a.sin_port);
  return s;
}

udpresponder::udpresponder(mode m, std::string answer, int waitseconds)
    : m_mode(m), m_answer(std::move(answer)), m_wait(waitseconds) {
  m_sock = openbound(&m_port);
  if (m_mode == spoofed || m_mode == spoofedfirst) m_other = openbound(nullptr);
  m_thread = std::thread(&udpresponder::run, this);
}

udpresponder::~udpresponder() {
  if (m_thread.joinable()) m_thread.join();
  closesock(m_sock);
  if (m_other >= 0) closesock(m_other);
}

std::string udpresponder::request() {
  if (m_thread.joinable()) m_thread.join();
  return m_request;
}

void udpresponder::run() {
  // Wait a bounded time for the client's datagram, so a test that never sends still ends.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(m_sock, &set);
  timeval tv = {m_wait, 0};
  if (select(static_cast<int>(m_sock + 1), &set, nullptr, nullptr, &tv) <= 0) return;
  char buf[2048];
  sockaddr_in from;
  socklen_t flen = sizeof from;
  int n = static_cast<int>(recvfrom(m_sock, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &flen));
  if (n < 0) return;
  m_request.assign(buf, static_cast<std::size_t>(n));
  if (m_mode == silent) return;
  std::string stamp = m_request.size() >= 48 ? m_request.substr(40, 8) : std::string(8, '\0');
  if (m_mode != reply) {
    std::string forgery(48, '\0');
    forgery[0] = 0x1C;
    bool ownport = m_mode == forged || m_mode == forgedfirst;
    std::string originate = stamp;
    if (ownport) originate[7] = static_cast<char>(originate[7] ^ 1);
    forgery.replace(24, 8, originate);
    sendto(ownport ? m_sock : m_other, forgery.data(), 48, 0, reinterpret_cast<sockaddr *>(&from), flen);
  }
  if (m_mode == reply || m_mode == spoofedfirst || m_mode == forgedfirst) {
    std::string answer = m_answer;
    if (answer.size() >= 32) answer.replace(24, 8, stamp);
    sendto(m_sock, answer.data(), static_cast<int>(answer.size()), 0, reinterpret_cast<sockaddr *>(&from), flen);
  }
}
