// One SNTP exchange: a single 48-byte request over UDP from local port 1024 (of IPv4, or of
// IPv6 for an IPv6 server), one reply read within 3 seconds, the server's transmit time taken
// from it and, when asked, the local clock set from that time. The request's transmit
// timestamp is random; the reply must carry it back as its originate timestamp, and must say
// that the server has the time.
#pragma once
#include <cstdint>

#include "udp.h"

const int kSntpPacketSize = 48;
const std::uint16_t kSntpLocalPort = 1024;
const int kSntpWaitSeconds = 3;
// The longest a plain exchange waits for the server's name to be looked up, before the 3 s.
const int kSntpLookupSeconds = 5;
const int kMaxHostName = 255;   // bytes of a server text, without terminator
const int kMaxPortText = 7;     // characters after the colon
const int kSntpOriginateAt = 24;   // the reply's originate timestamp: the request's transmit one
const int kSntpTransmitAt = 40;    // the transmit timestamp, in request and reply
const int kSntpStampSize = 8;

struct sntpquery {
  int setclock = 0;
  char hostname[kMaxHostName + 1] = {};
  int port = 0;
  udpaddress server;               // where the request went; replies must come from here
  unsigned char originate[kSntpStampSize] = {};   // random; sent at 40, expected back at 24
  std::int64_t localsecs = 0;      // seconds since 1970 UTC; valid after a successful exchange
  std::int64_t serversecs = 0;
};

// Splits "host", "host:port", "[IPv6]" or "[IPv6]:port" into hostname (without brackets) and
// the port number (atoi rules, 123 without one). An empty text gives -1 and leaves hostname
// alone. Never writes more than kMaxHostName bytes and a NUL, and reads at most kMaxPortText
// port characters.
int parseserver(const char *text, char *hostname);

// Whether a server text can be used at all: not empty, at most kMaxHostName bytes, a port text
// of at most kMaxPortText characters; a bracketed one closed, not empty, and followed by
// nothing or by a colon and a port from 1 to 65535. Others are refused before anything is sent.
bool servertextusable(const char *text);

// The 48-byte request: 0x0B (version 1, client mode), zeros, and q.originate as its transmit
// timestamp.
void sntprequest(const sntpquery &q, unsigned char *packet);

// Whether a datagram from the asked server answers this request: its originate timestamp
// holds the request's random transmit timestamp. A datagram too short to hold it cannot.
bool sntpanswers(const sntpquery &q, const unsigned char *reply, long length);

// Transmit seconds on the 1900 scale to seconds since 1970, by the era rule: with the top bit
// set they count from 1900 (1968 to 2036), with it clear from 2036-02-07 06:28:16 UTC (to 2104).
std::int64_t sntpunixseconds(std::uint32_t seconds);

// Reads the reply's transmit time into q (steps after the receive). now is the local clock
// when the reply arrived. Returns 1 on success, 0 when the reply is short, says the server
// has no time to give, lies before 1970, or the clock could not be set.
int sntpreply(sntpquery &q, const unsigned char *reply, long length, std::int64_t now);

// The whole exchange; 1 on success, 0 on any failure. Without random bytes for the request
// nothing is sent. The socket is always closed.
int sntpexchange(sntpquery &q, const char *text, int setclock);

// What a caller of sntptalk says of a datagram that came from the server and carries the
// request's stamp back: take it (1), ignore it and wait on (0), or end the wait, failed (-1).
typedef int (*sntpjudge)(const void *context, const unsigned char *datagram, long length);

// The network part of a plain exchange with q.hostname and q.port: the socket of the server's
// family bound to local port 1024 (IPv4 first; with bracketed an IPv6 address only), the name
// looked up within kSntpLookupSeconds, the request sent, and the wait of 3 s for the reply
// (sntpask). The socket is always closed.
long sntptalk(sntpquery &q, bool bracketed, const unsigned char *request, std::size_t n,
              sntpjudge judge, const void *context, unsigned char *packet);

// A datagram socket of the family (4 or 6) bound to the local port (0: a random one), or
// kNoSocket.
udpsocket sntpopen(int family, std::uint16_t localport);
// Sends the request from s to q.server and waits until the deadline for a datagram from
// q.server that echoes q.originate and that judge (when given) takes. Returns its length with
// its first 48 bytes in packet (zeros after a short one), or -1. A judge's -1 ends the wait at
// once. The socket is left open.
long sntpask(udpsocket s, sntpquery &q, const unsigned char *request, std::size_t n, netdeadline deadline,
             sntpjudge judge, const void *context, unsigned char *packet);
