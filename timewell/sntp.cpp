// The SNTP exchange. The request carries the first byte (version 1, client mode) and 64 random
// bits as its transmit timestamp; a reply counts only when it hands those bits back as its
// originate timestamp, as servers do by the protocol's rule. Of the reply, only the transmit
// timestamp is used.
#include "sntp.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "clock.h"
#include "cryptorandom.h"
#include "udp.h"

// 2^32 - 2208988800: adding it modulo 2^32 moves a 1900-based second count to 1970.
static const std::uint32_t kEraShift = 2085978496u;

int parseserver(const char *text, char *hostname) {
  std::size_t len = std::strlen(text);
  if (len == 0) return -1;
  if (len > static_cast<std::size_t>(kMaxHostName)) len = kMaxHostName;
  std::memcpy(hostname, text, len);
  hostname[len] = '\0';
  char *colon = std::strchr(hostname, ':');
  if (!colon) return 123;
  char porttext[kMaxPortText + 1];
  std::size_t plen = std::strlen(colon + 1);
  if (plen > static_cast<std::size_t>(kMaxPortText)) plen = kMaxPortText;
  std::memcpy(porttext, colon + 1, plen);
  porttext[plen] = '\0';
  *colon = '\0';
  return std::atoi(porttext);
}

bool servertextusable(const char *text) {
  std::size_t len = std::strlen(text);
  if (len == 0 || len > static_cast<std::size_t>(kMaxHostName)) return false;
  const char *colon = std::strchr(text, ':');
  return !colon || std::strlen(colon + 1) <= static_cast<std::size_t>(kMaxPortText);
}

static std::uint32_t bigendian32(const unsigned char *p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

void sntprequest(const sntpquery &q, unsigned char *packet) {
  std::memset(packet, 0, kSntpPacketSize);
  packet[0] = 0x0B;
  std::memcpy(packet + kSntpTransmitAt, q.originate, kSntpStampSize);
}

bool sntpanswers(const sntpquery &q, const unsigned char *reply, long length) {
  return length >= kSntpOriginateAt + kSntpStampSize &&
         std::memcmp(reply + kSntpOriginateAt, q.originate, kSntpStampSize) == 0;
}

int sntpreply(sntpquery &q, const unsigned char *reply, long length, std::int32_t now) {
  // A short datagram has no transmit timestamp to read.
  if (length < kSntpPacketSize) return 0;
  q.localsecs = now;
  std::uint32_t shifted = bigendian32(reply + 40) + kEraShift;
  q.serversecs = static_cast<std::int32_t>(shifted);
  if (q.serversecs < 0) return 0;
  std::time_t t = q.serversecs;
  const std::tm *tm = std::localtime(&t);
  if (!tm) return 0;
  if (!q.setclock) return 1;

  localclock lc;
  lc.year = tm->tm_year + 1900;
  lc.month = tm->tm_mon + 1;
  lc.day = tm->tm_mday;
  lc.hour = tm->tm_hour;
  lc.minute = tm->tm_min;
  lc.second = tm->tm_sec;
  std::uint64_t fraction = bigendian32(reply + 44);
  lc.milliseconds = static_cast<int>((fraction * 1000u) >> 32);
  return setlocalclock(lc);
}

// Waits up to the exchange's 3 seconds for the server's reply. Datagrams from any other
// address or port, and those from the server's that do not carry the request's random
// transmit timestamp back, are dropped and the wait goes on for what is left of the 3 seconds:
// the sender's address is easily forged and local port 1024 is known, so otherwise anyone able
// to send one datagram here could set this machine's clock.
static long awaitreply(udpsocket s, const sntpquery &q, unsigned char *packet) {
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline = clock::now() + std::chrono::seconds(kSntpWaitSeconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0 || !udpwait(s, static_cast<int>(left))) return -1;
    std::uint32_t from = 0;
    std::uint16_t fromport = 0;
    std::memset(packet, 0, kSntpPacketSize);
    long got = udprecvfrom(s, packet, kSntpPacketSize, &from, &fromport);
    if (got < 0) return -1;
    if (from == q.serveraddr && fromport == q.serverport && sntpanswers(q, packet, got)) return got;
  }
}

int sntpexchange(sntpquery &q, const char *text, int setclock) {
  q.setclock = setclock;
  if (!servertextusable(text)) return 0;
  q.port = parseserver(text, q.hostname);
  // Fresh for every request: a value seen or guessed once must not open the next exchange.
  if (!cryptorandom(q.originate, sizeof q.originate)) return 0;

  udpsocket s = udpopen();
  if (s == kNoSocket) return 0;
  unsigned char packet[kSntpPacketSize];
  sntprequest(q, packet);
  std::uint32_t addr = 0;
  std::uint16_t port = static_cast<std::uint16_t>(q.port & 0xFFFF);
  long got = -1;
  if (udpbind(s, kSntpLocalPort) && udpresolve(q.hostname, &addr)) {
    q.serveraddr = addr;
    q.serverport = port;
    if (udpsendto(s, packet, sizeof packet, q.serveraddr, q.serverport)) got = awaitreply(s, q, packet);
  }
  udpclose(s);
  if (got < 0) return 0;
  return sntpreply(q, packet, got, static_cast<std::int32_t>(std::time(nullptr)));
}
