// The SNTP exchange. The request carries the first byte (version 1, client mode) and 64 random
// bits as its transmit timestamp; a reply counts only when it hands those bits back as its
// originate timestamp, as servers do by the protocol's rule, and when its header says that the
// server has the time. Of the reply, only the header's first two bytes and the transmit
// timestamp are read.
#include "sntp.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "calendar.h"
#include "clock.h"
#include "cryptorandom.h"
#include "udp.h"

// Seconds from 1900-01-01 to 1970-01-01, and 2^32 less that: the start of the second era
// (2036-02-07 06:28:16 UTC) on the 1970 scale.
static const std::int64_t kUnixEpochOn1900 = 2208988800;
static const std::int64_t kSecondEraOn1970 = 4294967296 - kUnixEpochOn1900;

// The port text after a colon, at most kMaxPortText characters, by atoi's rules.
static int porttextvalue(const char *text) {
  char porttext[kMaxPortText + 1];
  std::size_t plen = std::strlen(text);
  if (plen > static_cast<std::size_t>(kMaxPortText)) plen = kMaxPortText;
  std::memcpy(porttext, text, plen);
  porttext[plen] = '\0';
  return std::atoi(porttext);
}

int parseserver(const char *text, char *hostname) {
  std::size_t len = std::strlen(text);
  if (len == 0) return -1;
  if (text[0] == '[') {
    // An IPv6 address in brackets, as URLs write it: the colons inside are the address's own.
    const char *close = std::strchr(text, ']');
    std::size_t n = close ? static_cast<std::size_t>(close - text - 1) : len - 1;
    if (n > static_cast<std::size_t>(kMaxHostName)) n = kMaxHostName;
    std::memcpy(hostname, text + 1, n);
    hostname[n] = '\0';
    return close && close[1] == ':' ? porttextvalue(close + 2) : 123;
  }
  if (len > static_cast<std::size_t>(kMaxHostName)) len = kMaxHostName;
  std::memcpy(hostname, text, len);
  hostname[len] = '\0';
  char *colon = std::strchr(hostname, ':');
  if (!colon) return 123;
  int port = porttextvalue(colon + 1);
  *colon = '\0';
  return port;
}

// "[address]" or "[address]:port": brackets closed around something, and a port of one to
// five digits from 1 to 65535 when there is a colon. Anything else after the bracket is refused.
static bool bracketusable(const char *text) {
  const char *close = std::strchr(text, ']');
  if (!close || close == text + 1) return false;
  if (close[1] == '\0') return true;
  if (close[1] != ':') return false;
  const char *port = close + 2;
  std::size_t digits = std::strspn(port, "0123456789");
  if (digits == 0 || digits > 5 || port[digits] != '\0') return false;
  long value = std::atol(port);
  return value >= 1 && value <= 65535;
}

bool servertextusable(const char *text) {
  std::size_t len = std::strlen(text);
  if (len == 0 || len > static_cast<std::size_t>(kMaxHostName)) return false;
  if (text[0] == '[') return bracketusable(text);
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

std::int64_t sntpunixseconds(std::uint32_t seconds) {
  if (seconds & 0x80000000u) return static_cast<std::int64_t>(seconds) - kUnixEpochOn1900;
  return static_cast<std::int64_t>(seconds) + kSecondEraOn1970;
}

// What a server that has no time to give says in the header: leap indicator 3 (unsynchronised,
// also in ntpd's rate-limit answer), stratum 0 (a kiss-o'-death or no source) or above 15, a
// mode other than server, or no transmit time at all. Such a reply is refused whatever its
// transmit timestamp holds: the server may have copied the request's random one there. The
// version is not looked at, as servers answer a version-1 request in version 1.
static bool serverhastime(const unsigned char *reply) {
  const int leap = reply[0] >> 6, mode = reply[0] & 7, stratum = reply[1];
  if (leap == 3 || mode != 4 || stratum == 0 || stratum > 15) return false;
  static const unsigned char zero[kSntpStampSize] = {};
  return std::memcmp(reply + kSntpTransmitAt, zero, kSntpStampSize) != 0;
}

int sntpreply(sntpquery &q, const unsigned char *reply, long length, std::int64_t now) {
  // A short datagram has no transmit timestamp to read.
  if (length < kSntpPacketSize) return 0;
  if (!serverhastime(reply)) return 0;
  q.localsecs = now;
  q.serversecs = sntpunixseconds(bigendian32(reply + kSntpTransmitAt));
  if (q.serversecs < 0) return 0;
  localclock lc;
  if (!localcalendar(q.serversecs, &lc)) return 0;
  if (!q.setclock) return 1;

  std::uint64_t fraction = bigendian32(reply + kSntpTransmitAt + 4);
  lc.milliseconds = static_cast<int>((fraction * 1000u) >> 32);
  return setlocalclock(lc);
}

// Waits until the deadline for the server's reply. Datagrams from any other address or port,
// and those from the server's that do not carry the request's random transmit timestamp back,
// are dropped and the wait goes on: the sender's address is easily forged and the local port
// may be known, so otherwise anyone able to send one datagram here could set this machine's
// clock.
//
// Every datagram is read whole, up to the largest UDP payload: one larger than the reply's 48
// bytes, from anyone, must not make the receive fail (a datagram too large for the buffer is
// an error on every platform), and the server's own reply may carry more after its header
// (extension fields, a MAC), which only a judge looks at. The first 48 bytes go to packet.
static long awaitreply(udpsocket s, const sntpquery &q, netdeadline deadline, sntpjudge judge,
                       const void *context, unsigned char *packet) {
  std::vector<unsigned char> datagram(kUdpLargestPayload);
  for (;;) {
    int left = netmillisleft(deadline);
    if (left <= 0 || !udpwait(s, left)) return -1;
    udpaddress from;
    long got = udprecvfrom(s, datagram.data(), datagram.size(), &from);
    if (got < 0) return -1;
    if (udpsamepeer(from, q.server) && sntpanswers(q, datagram.data(), got)) {
      int verdict = judge ? judge(context, datagram.data(), got) : 1;
      if (verdict < 0) return -1;
      if (verdict == 0) continue;
      std::memset(packet, 0, kSntpPacketSize);
      std::memcpy(packet, datagram.data(), static_cast<std::size_t>(got < kSntpPacketSize ? got : kSntpPacketSize));
      return got;
    }
  }
}

udpsocket sntpopen(int family, std::uint16_t localport) {
  udpsocket s = udpopen(family);
  if (s != kNoSocket && !udpbind(s, family, localport)) {
    udpclose(s);
    s = kNoSocket;
  }
  return s;
}

long sntpask(udpsocket s, sntpquery &q, const unsigned char *request, std::size_t n, netdeadline deadline,
             sntpjudge judge, const void *context, unsigned char *packet) {
  if (!udpsendto(s, request, n, q.server)) return -1;
  return awaitreply(s, q, deadline, judge, context, packet);
}

long sntptalk(sntpquery &q, bool bracketed, const unsigned char *request, std::size_t n,
              sntpjudge judge, const void *context, unsigned char *packet) {
  // IPv4 first, as always: the socket and its port come before the name lookup. A bracketed
  // text is an IPv6 address and nothing else; a name without an IPv4 address is asked for an
  // IPv6 one.
  const netdeadline lookup = std::chrono::steady_clock::now() + std::chrono::seconds(kSntpLookupSeconds);
  udpsocket s = kNoSocket;
  udpaddress to;
  if (bracketed) {
    if (!udpresolve6(q.hostname, 0, &to, lookup)) return -1;
  } else {
    s = sntpopen(4, kSntpLocalPort);
    if (s == kNoSocket) return -1;
    if (!udpresolve4(q.hostname, &to, lookup)) {
      udpclose(s);
      s = kNoSocket;
      if (!udpresolve6(q.hostname, 1, &to, lookup)) return -1;
    }
  }
  if (s == kNoSocket && (s = sntpopen(6, kSntpLocalPort)) == kNoSocket) return -1;
  to.port = static_cast<std::uint16_t>(q.port & 0xFFFF);
  q.server = to;

  // Closed on every way out, also when an allocation while waiting throws.
  struct closer {
    udpsocket s;
    ~closer() { udpclose(s); }
  } closing = {s};
  return sntpask(s, q, request, n, std::chrono::steady_clock::now() + std::chrono::seconds(kSntpWaitSeconds),
                 judge, context, packet);
}

int sntpexchange(sntpquery &q, const char *text, int setclock) {
  q.setclock = setclock;
  if (!servertextusable(text)) return 0;
  q.port = parseserver(text, q.hostname);
  // Fresh for every request: a value seen or guessed once must not open the next exchange.
  if (!cryptorandom(q.originate, sizeof q.originate)) return 0;

  unsigned char packet[kSntpPacketSize];
  sntprequest(q, packet);
  long got = sntptalk(q, text[0] == '[', packet, sizeof packet, nullptr, nullptr, packet);
  if (got < 0) return 0;
  return sntpreply(q, packet, got, clocknow());
}
