// Authenticated time (Network Time Security, RFC 8915) for "Check" and "Set": a server text
// "nts://host[:port]" or "nts://[IPv6 address][:port]" names a key-exchange server (port 4460
// by default). Each call makes one TLS 1.3 key exchange with it (tls.h), bounded by 5 s
// whatever the server does, and then one NTP exchange whose request carries a cookie from that
// exchange and whose reply is taken only when its authenticator verifies with the keys the
// TLS session gave. The reply then meets every rule a plain reply meets (sntp.h). Nothing is
// kept between calls.
//
// The record reader of the key exchange and the extension-field reader of the reply are
// platform-free and take any bytes: they are fuzzed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sntp.h"

const int kNtsKePort = 4460;
const int kNtsKeWaitSeconds = 5;
const int kNtsNtpPort = 123;
const std::size_t kNtsKeyBytes = 32;          // AEAD_AES_SIV_CMAC_256
const std::size_t kNtsUniqueIdBytes = 32;
const std::size_t kNtsNonceBytes = 16;
// Limits of what a key-exchange server may send: no record the protocol needs comes near them.
const std::size_t kNtsKeMaxRecordBody = 1024;
const std::size_t kNtsKeMaxResponse = 16384;
const std::size_t kNtsMaxCookie = 1024;

// Record types and the values this client speaks.
const int kNtsRecEnd = 0, kNtsRecNextProtocol = 1, kNtsRecError = 2, kNtsRecWarning = 3,
          kNtsRecAead = 4, kNtsRecCookie = 5, kNtsRecServer = 6, kNtsRecPort = 7;
const int kNtsProtocolNtpv4 = 0;
const int kNtsAeadSivCmac256 = 15;
// Extension-field types of the NTP packets.
const int kNtsEfNoOperation = 0x0200, kNtsEfUniqueId = 0x0104, kNtsEfCookie = 0x0204,
          kNtsEfAuthenticator = 0x0404;

// A key-exchange server named by a server text.
struct ntsserver {
  char host[kMaxHostName + 1] = {};
  bool bracketed = false;   // an IPv6 address in brackets: asked over IPv6 only
  int port = kNtsKePort;
};

// Whether the text asks for authenticated time: it begins with "nts://" (in any case).
bool ntsservertext(const char *text);
// Reads "nts://host", "nts://host:port", "nts://[address]" or "nts://[address]:port": a host
// of 1 to 255 bytes without white space, '/', '@', '[' or ']', a bracketed part that is not
// empty, and a port of 1 to 5 digits from 1 to 65535. Anything else is refused (false).
bool ntsparseserver(const char *text, ntsserver *out);

// What the key exchange gave.
struct ntskeys {
  std::vector<unsigned char> cookie;   // the first usable cookie
  std::string ntphost;                 // the NTP server it named; empty: the key-exchange host
  int ntpport = kNtsNtpPort;
  unsigned char c2s[kNtsKeyBytes] = {}, s2c[kNtsKeyBytes] = {};
};

// The request: NTPv4 as the next protocol and AEAD_AES_SIV_CMAC_256, then End of Message, all
// critical.
std::string ntskerequest();

enum ntskestate { kNtsKeRefused = -1, kNtsKeMore = 0, kNtsKeDone = 1 };
// Reads the response so far, record by record, into keys (cookie, server and port): done at
// End of Message when it agreed on NTPv4 and the AEAD and gave a cookie; more when the bytes
// end inside the message; refused for an Error or Warning record, an unknown critical record,
// a malformed or oversized one, an answer that does not agree, or no cookie.
ntskestate ntskeresponse(const unsigned char *data, std::size_t n, ntskeys *keys);

// The secrets of one NTP exchange.
struct ntsrequestkeys {
  const ntskeys *keys;
  unsigned char uniqueid[kNtsUniqueIdBytes];
  unsigned char nonce[kNtsNonceBytes];
};

// The NTP request: a version-4 client header whose transmit timestamp is q.originate, then the
// Unique Identifier, the cookie and the authenticator (sealed with C2S over everything before
// it, holding one sealed No-Operation field). False when it cannot be built.
bool ntsrequest(const sntpquery &q, const ntsrequestkeys &r, std::vector<unsigned char> &out);

// The extension fields of a reply, as read by ntsreadfields.
struct ntsfields {
  const unsigned char *uniqueid = nullptr;   // the one Unique Identifier field's body
  std::size_t uniqueidsize = 0;
  int uniqueids = 0;                         // how many there were
  long authat = -1;                          // where the authenticator field starts; -1 none
  const unsigned char *nonce = nullptr, *sealed = nullptr;
  std::size_t noncesize = 0, sealedsize = 0;
};
// Reads the fields after the 48-byte header: each 16 bytes or more, a multiple of 4, within
// the datagram and covering it to its end; an authenticator must be the last field and hold
// its nonce and sealed text. False when the datagram does not have that form.
bool ntsreadfields(const unsigned char *datagram, long length, ntsfields *out);

enum ntsverdict { kNtsNak = -1, kNtsIgnore = 0, kNtsAuthentic = 1 };
// A datagram from the server that echoes the request's stamp: authentic when it carries the
// request's Unique Identifier and its authenticator verifies with S2C; a kiss-o'-death "NTSN"
// with that Unique Identifier is the server's refusal of the cookie; anything else is ignored.
ntsverdict ntsjudge(const ntsrequestkeys &r, const unsigned char *datagram, long length);

// The whole exchange for an "nts://" text: 1 when an authenticated reply gave the time (and,
// with setclock, the clock was set), 0 otherwise. Closes everything it opened.
int ntsexchange(sntpquery &q, const char *text, int setclock);
