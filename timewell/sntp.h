// One SNTP exchange: a single 48-byte request over UDP from local port 1024, one reply read
// within 3 seconds, the server's transmit time taken from it and, when asked, the local
// clock set from that time. The request's transmit timestamp is random; the reply must carry
// it back as its originate timestamp.
#pragma once
#include <cstdint>

const int kSntpPacketSize = 48;
const std::uint16_t kSntpLocalPort = 1024;
const int kSntpWaitSeconds = 3;
const int kMaxHostName = 255;   // bytes of a server text, without terminator
const int kMaxPortText = 7;     // characters after the colon
const int kSntpOriginateAt = 24;   // the reply's originate timestamp: the request's transmit one
const int kSntpTransmitAt = 40;    // the transmit timestamp, in request and reply
const int kSntpStampSize = 8;

struct sntpquery {
  int setclock = 0;
  char hostname[kMaxHostName + 1] = {};
  int port = 0;
  std::uint32_t serveraddr = 0;    // network byte order; replies must come from here
  std::uint16_t serverport = 0;
  unsigned char originate[kSntpStampSize] = {};   // random; sent at 40, expected back at 24
  std::int32_t localsecs = 0;      // valid after a successful exchange
  std::int32_t serversecs = 0;
};

// Splits "host" or "host:port" into hostname and the port number (atoi rules, 123 without a
// colon). An empty text gives -1 and leaves hostname alone. Never writes more than
// kMaxHostName bytes and a NUL, and reads at most kMaxPortText port characters.
int parseserver(const char *text, char *hostname);

// Whether a server text can be used at all: not empty, at most kMaxHostName bytes, and a
// port text of at most kMaxPortText characters. Others are refused before anything is sent.
bool servertextusable(const char *text);

// The 48-byte request: 0x0B (version 1, client mode), zeros, and q.originate as its transmit
// timestamp.
void sntprequest(const sntpquery &q, unsigned char *packet);

// Whether a datagram from the asked server answers this request: its originate timestamp
// holds the request's random transmit timestamp. A datagram too short to hold it cannot.
bool sntpanswers(const sntpquery &q, const unsigned char *reply, long length);

// Reads the reply's transmit time into q (steps after the receive). now is the local clock
// when the reply arrived. Returns 1 on success, 0 when the reply is unusable or the clock
// could not be set.
int sntpreply(sntpquery &q, const unsigned char *reply, long length, std::int32_t now);

// The whole exchange; 1 on success, 0 on any failure. Without random bytes for the request
// nothing is sent. The socket is always closed.
int sntpexchange(sntpquery &q, const char *text, int setclock);
