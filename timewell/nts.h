// Authenticated time (Network Time Security, RFC 8915) for "Check" and "Set": a server text
// "nts://host[:port]" or "nts://[IPv6 address][:port]" names a key-exchange server (port 4460
// by default). The first call for a server makes a TLS 1.3 key exchange with it (tls.h), which
// gives the two keys, the NTP server to ask and up to eight cookies; those are kept for the
// plug-in's lifetime (ntsstate), and each call then makes one NTP exchange whose request
// carries a cookie never sent before and whose reply is taken only when its authenticator
// verifies with the server-to-client key. Each authenticated reply brings new cookies. A new
// key exchange comes only when the cookies are gone, the server refused one (NTSN), or
// several requests in a row got no authenticated reply; a failed one is not tried again
// before its back-off has passed. The reply then meets every rule a plain reply meets (sntp.h).
// A whole call ends within kNtsKeWaitSeconds + kSntpWaitSeconds whatever servers and the
// resolver do.
//
// The record reader of the key exchange and the extension-field reader of the reply are
// platform-free and take any bytes: they are fuzzed.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sntp.h"

const int kNtsKePort = 4460;
const int kNtsKeWaitSeconds = 5;
const int kNtsNtpPort = 123;
const std::size_t kNtsKeyBytes = 32;          // AEAD_AES_SIV_CMAC_256
const std::size_t kNtsUniqueIdBytes = 32;
const std::size_t kNtsNonceBytes = 16;
// What a key-exchange server may send in all (RFC 8915 asks clients to take 65,536 bytes).
const std::size_t kNtsKeMaxResponse = 65536;
// Cookies larger than this are not used: with its placeholders a request must stay a
// datagram that crosses the network whole.
const std::size_t kNtsMaxCookie = 1024;
// Cookies a client keeps: the eight a key exchange gives.
const std::size_t kNtsCookies = 8;
// Requests in a row without an authenticated reply after which the cookies are dropped.
const int kNtsUnansweredLimit = 3;
// The back-off after a failed key exchange: 10 s, doubled with each failure in a row, at most
// kNtsBackoffMaxSeconds.
const int kNtsBackoffSeconds = 10;
const int kNtsBackoffMaxSeconds = 600;
// Key-exchange servers remembered at once; the one used longest ago gives way.
const std::size_t kNtsServers = 16;

// Record types and the values this client speaks.
const int kNtsRecEnd = 0, kNtsRecNextProtocol = 1, kNtsRecError = 2, kNtsRecWarning = 3,
          kNtsRecAead = 4, kNtsRecCookie = 5, kNtsRecServer = 6, kNtsRecPort = 7;
const int kNtsProtocolNtpv4 = 0;
const int kNtsAeadSivCmac256 = 15;
// Extension-field types of the NTP packets.
const int kNtsEfUniqueId = 0x0104, kNtsEfCookie = 0x0204, kNtsEfPlaceholder = 0x0304,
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

typedef std::vector<unsigned char> ntscookie;

// What the key exchange gave.
struct ntskeys {
  std::vector<ntscookie> cookies;     // the usable cookies, at most kNtsCookies
  std::string ntphost;                // the NTP server it named; empty: the key-exchange server
  int ntpport = kNtsNtpPort;
  unsigned char c2s[kNtsKeyBytes] = {}, s2c[kNtsKeyBytes] = {};
  ntskeys() = default;
  ntskeys(const ntskeys &) = delete;
  ntskeys &operator=(const ntskeys &) = delete;
  ~ntskeys();   // the keys and cookies are wiped
};

// The request: NTPv4 as the next protocol and AEAD_AES_SIV_CMAC_256, then End of Message, all
// critical.
std::string ntskerequest();

enum ntskestate { kNtsKeRefused = -1, kNtsKeMore = 0, kNtsKeDone = 1 };
// Reads the response so far, record by record, into keys (cookies, server and port): done at
// End of Message when it agreed on NTPv4 and the AEAD and gave a usable cookie; more when the
// bytes end inside the message; refused for an Error or Warning record, an unknown critical
// record, a malformed one, an answer that does not agree, or no usable cookie. Records may be
// of any size; the caller bounds the whole.
ntskestate ntskeresponse(const unsigned char *data, std::size_t n, ntskeys *keys);

// The secrets of one NTP exchange.
struct ntsrequestkeys {
  const ntskeys *keys;
  const ntscookie *cookie;   // the cookie this request spends
  int placeholders = 0;      // Cookie Placeholder fields asking for that many more cookies
  unsigned char uniqueid[kNtsUniqueIdBytes];
  unsigned char nonce[kNtsNonceBytes];
};

// The NTP request: a version-4 client header whose transmit timestamp is q.originate, then the
// Unique Identifier, the cookie, the placeholders (each of the cookie's size) and the
// authenticator, which seals an empty text with C2S over everything before it. False when it
// cannot be built.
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
// Reads the fields after the 48-byte header up to the authenticator: each 16 bytes or more, a
// multiple of 4, within the datagram; the authenticator must hold its nonce and sealed text.
// What follows the authenticator is not covered by it and is not read (RFC 8915 has such
// fields discarded). False when the datagram does not have that form.
bool ntsreadfields(const unsigned char *datagram, long length, ntsfields *out);

// The cookies in the sealed text of an authenticated reply (its extension fields), at most
// room of them, added to out.
void ntsplaincookies(const unsigned char *plain, std::size_t n, std::size_t room, std::vector<ntscookie> *out);

enum ntsverdict { kNtsFailed = -2, kNtsNak = -1, kNtsIgnore = 0, kNtsAuthentic = 1 };
// A datagram from the server that echoes the request's stamp: authentic when it carries the
// request's Unique Identifier and its authenticator verifies with S2C (the cookies it seals
// then go to cookies, when given); a kiss-o'-death "NTSN" with that Unique Identifier is the
// server's refusal of the cookie (unauthenticated: anyone on the path can send one); anything
// else is ignored. Failed when the crypto library could not judge (no memory).
ntsverdict ntsjudge(const ntsrequestkeys &r, const unsigned char *datagram, long length,
                    std::vector<ntscookie> *cookies = nullptr);

// What one plug-in instance keeps between calls: the TLS client context with its trusted roots
// (made on the first authenticated request) and, per key-exchange server, the keys, the NTP
// server and the unused cookies. All of it stays in memory and is wiped when the state ends.
struct ntsjar;
struct tlscontext;
class ntsstate {
 public:
  ntsstate();
  ~ntsstate();
  ntsstate(const ntsstate &) = delete;
  ntsstate &operator=(const ntsstate &) = delete;

  std::vector<std::unique_ptr<ntsjar>> jars;
  tlscontext *tls = nullptr;
  long keyexchanges = 0;   // made so far, for tests and statistics
};

// The whole exchange for an "nts://" text: 1 when an authenticated reply gave the time (and,
// with setclock, the clock was set), 0 otherwise. Closes everything it opened.
int ntsexchange(ntsstate &state, sntpquery &q, const char *text, int setclock);
