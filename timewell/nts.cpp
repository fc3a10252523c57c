// Authenticated time: the server text, the key exchange's records, the NTP packet's extension
// fields, and the exchange that joins them. The TLS session (tls.h) and the AEAD (aessiv.h)
// are OpenSSL's; everything here is plain byte handling, the same on every platform.
#include "nts.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>

#include <openssl/crypto.h>

#include "aessiv.h"
#include "calendar.h"
#include "cryptorandom.h"
#include "netplace.h"
#include "resolve.h"
#include "tls.h"

static const char kScheme[] = "nts://";
static const std::size_t kSchemeLength = sizeof kScheme - 1;
static const char kAlpn[] = "ntske/1";
static const char kExporterLabel[] = "EXPORTER-network-time-security";

static unsigned get16(const unsigned char *p) { return (unsigned(p[0]) << 8) | p[1]; }

static void put16(std::vector<unsigned char> &out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

static std::size_t padded4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }

// A port text: 1 to 5 digits, 1 to 65535.
static bool porttext(const char *p, int *port) {
  std::size_t digits = std::strspn(p, "0123456789");
  if (digits == 0 || digits > 5 || p[digits] != '\0') return false;
  long value = std::strtol(p, nullptr, 10);
  if (value < 1 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

bool ntsparseserver(const char *text, ntsserver *out) {
  *out = ntsserver();
  if (!ntsservertext(text)) return false;
  const char *rest = text + kSchemeLength;
  const char *end;   // just after the host
  const char *host = rest;
  if (rest[0] == '[') {
    host = rest + 1;
    end = std::strchr(host, ']');
    if (!end || end == host) return false;
    out->bracketed = true;
  } else {
    end = host + std::strcspn(host, ":");
    if (end == host) return false;
    for (const char *p = host; p < end; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c <= ' ' || c == 0x7F || c == '/' || c == '@' || c == '[' || c == ']') return false;
    }
  }
  std::size_t n = static_cast<std::size_t>(end - host);
  if (n > static_cast<std::size_t>(kMaxHostName)) return false;
  const char *after = end + (out->bracketed ? 1 : 0);
  if (*after == ':') {
    if (!porttext(after + 1, &out->port)) return false;
  } else if (*after != '\0') {
    return false;
  }
  std::memcpy(out->host, host, n);
  out->host[n] = '\0';
  return true;
}

std::string ntskerequest() {
  static const unsigned char request[] = {
      0x80, kNtsRecNextProtocol, 0, 2, 0, kNtsProtocolNtpv4,
      0x80, kNtsRecAead, 0, 2, 0, kNtsAeadSivCmac256,
      0x80, kNtsRecEnd, 0, 0,
  };
  return std::string(reinterpret_cast<const char *>(request), sizeof request);
}

ntskeys::~ntskeys() {
  OPENSSL_cleanse(c2s, sizeof c2s);
  OPENSSL_cleanse(s2c, sizeof s2c);
  for (ntscookie &c : cookies) OPENSSL_cleanse(c.data(), c.size());
}

// A cookie fits a request when it is not empty, a whole number of 4-byte words (so that
// its field needs no padding) and at most kNtsMaxCookie bytes.
static bool usablecookie(std::size_t size) { return size > 0 && size <= kNtsMaxCookie && size % 4 == 0; }

ntskestate ntskeresponse(const unsigned char *data, std::size_t n, ntskeys *keys) {
  keys->cookies.clear();
  keys->ntphost.clear();
  keys->ntpport = kNtsNtpPort;
  bool protocol = false, aead = false, server = false;
  for (std::size_t at = 0;;) {
    if (n - at < 4) return kNtsKeMore;
    const bool critical = (data[at] & 0x80) != 0;
    const unsigned type = get16(data + at) & 0x7FFF;
    const std::size_t size = get16(data + at + 2);
    if (n - at - 4 < size) return kNtsKeMore;
    const unsigned char *body = data + at + 4;
    at += 4 + size;
    switch (type) {
      case kNtsRecEnd:
        if (size != 0 || !protocol || !aead || keys->cookies.empty()) return kNtsKeRefused;
        return kNtsKeDone;
      case kNtsRecNextProtocol:
        // Exactly one, critical, naming the one protocol offered; an empty one agrees on none.
        if (protocol || !critical || size != 2 || get16(body) != kNtsProtocolNtpv4) return kNtsKeRefused;
        protocol = true;
        break;
      case kNtsRecAead:
        if (aead || size != 2 || get16(body) != kNtsAeadSivCmac256) return kNtsKeRefused;
        aead = true;
        break;
      case kNtsRecError:
      case kNtsRecWarning:
        // No warning is defined that a client could act on: either ends the exchange.
        return kNtsKeRefused;
      case kNtsRecCookie:
        // Up to eight that fit an NTP packet's field without padding are kept.
        if (usablecookie(size) && keys->cookies.size() < kNtsCookies) keys->cookies.emplace_back(body, body + size);
        break;
      case kNtsRecServer: {
        if (server || size == 0 || size > static_cast<std::size_t>(kMaxHostName)) return kNtsKeRefused;
        for (std::size_t i = 0; i < size; ++i)
          if (body[i] <= ' ' || body[i] >= 0x7F) return kNtsKeRefused;
        server = true;
        keys->ntphost.assign(reinterpret_cast<const char *>(body), size);
        break;
      }
      case kNtsRecPort:
        if (size != 2 || get16(body) == 0) return kNtsKeRefused;
        keys->ntpport = static_cast<int>(get16(body));
        break;
      default:
        if (critical) return kNtsKeRefused;
        break;   // an unknown record that may be skipped
    }
  }
}

// Appends one extension field: type, length (header included, padded to 4), body, zeros.
// A null body is that many zeros.
static void addfield(std::vector<unsigned char> &out, unsigned type, const unsigned char *body, std::size_t size) {
  put16(out, type);
  put16(out, static_cast<unsigned>(4 + padded4(size)));
  if (body) out.insert(out.end(), body, body + size);
  out.resize(out.size() + padded4(size) - (body ? size : 0), 0);
}

bool ntsrequest(const sntpquery &q, const ntsrequestkeys &r, std::vector<unsigned char> &out) {
  const ntscookie &cookie = *r.cookie;
  if (!usablecookie(cookie.size()) || r.placeholders < 0 || static_cast<std::size_t>(r.placeholders) >= kNtsCookies)
    return false;
  out.assign(kSntpPacketSize, 0);
  out[0] = 0x23;   // leap 0, version 4, client: extension fields are NTPv4's
  std::memcpy(out.data() + kSntpTransmitAt, q.originate, kSntpStampSize);
  addfield(out, kNtsEfUniqueId, r.uniqueid, sizeof r.uniqueid);
  addfield(out, kNtsEfCookie, cookie.data(), cookie.size());
  for (int i = 0; i < r.placeholders; ++i) addfield(out, kNtsEfPlaceholder, nullptr, cookie.size());

  // The authenticator seals an empty text: its tag covers the packet so far and the nonce.
  const std::size_t authat = out.size();
  unsigned char tag[kSivTagSize];
  const sivitem ad[] = {{out.data(), authat}, {r.nonce, sizeof r.nonce}};
  if (!sivseal(r.keys->c2s, ad, 2, nullptr, 0, tag)) return false;
  std::vector<unsigned char> body;
  put16(body, sizeof r.nonce);
  put16(body, static_cast<unsigned>(sizeof tag));
  body.insert(body.end(), r.nonce, r.nonce + sizeof r.nonce);
  body.insert(body.end(), tag, tag + sizeof tag);
  addfield(out, kNtsEfAuthenticator, body.data(), body.size());
  return true;
}

bool ntsreadfields(const unsigned char *datagram, long length, ntsfields *out) {
  *out = ntsfields();
  if (length < kSntpPacketSize) return false;
  const std::size_t n = static_cast<std::size_t>(length);
  for (std::size_t at = kSntpPacketSize; at < n && out->authat < 0;) {
    if (n - at < 4) return false;
    const unsigned type = get16(datagram + at);
    const std::size_t size = get16(datagram + at + 2);
    if (size < 16 || size % 4 != 0 || size > n - at) return false;
    const unsigned char *body = datagram + at + 4;
    const std::size_t bodysize = size - 4;
    if (type == static_cast<unsigned>(kNtsEfUniqueId)) {
      ++out->uniqueids;
      out->uniqueid = body;
      out->uniqueidsize = bodysize;
    } else if (type == static_cast<unsigned>(kNtsEfAuthenticator)) {
      if (bodysize < 4) return false;
      const std::size_t noncesize = get16(body), sealedsize = get16(body + 2);
      if (noncesize == 0 || sealedsize < kSivTagSize || 4 + padded4(noncesize) + padded4(sealedsize) > bodysize)
        return false;
      out->authat = static_cast<long>(at);
      out->nonce = body + 4;
      out->noncesize = noncesize;
      out->sealed = body + 4 + padded4(noncesize);
      out->sealedsize = sealedsize;
    }
    at += size;
  }
  return true;
}

void ntsplaincookies(const unsigned char *plain, std::size_t n, std::size_t room, std::vector<ntscookie> *out) {
  std::size_t added = 0;
  for (std::size_t at = 0; n - at >= 4 && added < room;) {
    const unsigned type = get16(plain + at);
    const std::size_t size = get16(plain + at + 2);
    if (size < 4 || size % 4 != 0 || size > n - at) return;
    if (type == static_cast<unsigned>(kNtsEfCookie) && usablecookie(size - 4)) {
      out->emplace_back(plain + at + 4, plain + at + size);
      ++added;
    }
    at += size;
  }
}

ntsverdict ntsjudge(const ntsrequestkeys &r, const unsigned char *datagram, long length,
                    std::vector<ntscookie> *cookies) {
  ntsfields f;
  if (!ntsreadfields(datagram, length, &f)) return kNtsIgnore;
  if (f.uniqueids != 1 || f.uniqueidsize != kNtsUniqueIdBytes ||
      std::memcmp(f.uniqueid, r.uniqueid, kNtsUniqueIdBytes) != 0)
    return kNtsIgnore;
  if (f.authat >= 0) {
    std::vector<unsigned char> plain(f.sealedsize - kSivTagSize + 1);
    const sivitem ad[] = {{datagram, static_cast<std::size_t>(f.authat)}, {f.nonce, f.noncesize}};
    int opened = sivopen(r.keys->s2c, ad, 2, f.sealed, f.sealedsize, plain.data());
    if (opened < 0) return kNtsFailed;
    if (opened > 0) {
      if (cookies) ntsplaincookies(plain.data(), f.sealedsize - kSivTagSize, kNtsCookies, cookies);
      OPENSSL_cleanse(plain.data(), plain.size());
      return kNtsAuthentic;
    }
  }
  // Not authenticated, but it names this request: a kiss-o'-death "NTSN" says the server
  // refused the cookie.
  if (datagram[1] == 0 && std::memcmp(datagram + 12, "NTSN", 4) == 0) return kNtsNak;
  return kNtsIgnore;
}

// A dotted IPv4 address of four decimal parts: the certificate must carry it as an address.
static bool dottedquad(const char *host) {
  int parts = 0;
  for (const char *p = host;; ++p) {
    std::size_t digits = std::strspn(p, "0123456789");
    if (digits == 0 || digits > 3 || std::strtol(p, nullptr, 10) > 255) return false;
    ++parts;
    p += digits;
    if (*p == '\0') return parts == 4;
    if (*p != '.' || parts == 4) return false;
  }
}

typedef std::chrono::steady_clock steadyclock;

// What is kept of one key-exchange server between calls.
struct ntsjar {
  std::string host;   // as the server text wrote it, in lower case
  int port = 0;
  std::unique_ptr<ntskeys> keys;   // null: a key exchange is needed
  udpaddress ntp;                  // where the NTP requests go
  int unanswered = 0;              // requests in a row without an authenticated reply
  int failures = 0;                // failed key exchanges in a row
  steadyclock::time_point retry;   // no key exchange before this, after a failure
  steadyclock::time_point used;
};

ntsstate::ntsstate() {}

ntsstate::~ntsstate() { tlsfreecontext(tls); }   // the jars' keys wipe themselves

static std::string lowercase(const char *text) {
  std::string s(text);
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The jar of the server, made when there is none (the one used longest ago gives way).
static ntsjar *jarfor(ntsstate &state, const ntsserver &server) {
  const std::string host = lowercase(server.host);
  for (auto &j : state.jars)
    if (j->port == server.port && j->host == host) return j.get();
  if (state.jars.size() >= kNtsServers) {
    auto oldest = state.jars.begin();
    for (auto it = state.jars.begin(); it != state.jars.end(); ++it)
      if ((*it)->used < (*oldest)->used) oldest = it;
    state.jars.erase(oldest);
  }
  std::unique_ptr<ntsjar> j(new ntsjar);
  j->host = host;
  j->port = server.port;
  state.jars.push_back(std::move(j));
  return state.jars.back().get();
}

// Looks a host up within the deadline: an IPv6 address only when bracketed, else IPv4 first
// and then IPv6.
static int lookup(const char *host, bool bracketed, udpaddress *out, tcpdeadline deadline) {
  if (bracketed) return udpresolve6(host, 0, out, deadline);
  return udpresolve4(host, out, deadline) || udpresolve6(host, 1, out, deadline);
}

// Where the NTP requests go: the server the key exchange named, or the address it connected
// to. A named one is a name taken as fully qualified (no search domains), or an address
// (an IPv6 one with or without brackets), and must be a place the key-exchange server may
// send this client to (netplace.h): a server on the web cannot point it at this machine or a
// private network.
static int ntpplace(const ntskeys &keys, const udpaddress &kepeer, udpaddress *ntp, tcpdeadline deadline) {
  if (keys.ntphost.empty()) {
    *ntp = kepeer;
  } else {
    std::string host = keys.ntphost;
    bool bracketed = false;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
      bracketed = true;
    } else if (host.find(':') != std::string::npos) {
      bracketed = true;   // an IPv6 address as the record writes it
    }
    if (!bracketed && !dottedquad(host.c_str()) && host.back() != '.') host += '.';   // a name: fully qualified
    if (!lookup(host.c_str(), bracketed, ntp, deadline)) return 0;
    if (!netmayconnect(kepeer, *ntp)) return 0;
  }
  ntp->port = static_cast<std::uint16_t>(keys.ntpport);
  return 1;
}

// The key exchange with the server, within its deadline: 1 with the jar's keys, cookies and
// NTP server set, 0 otherwise.
static int keyexchange(ntsstate &state, const ntsserver &server, ntsjar *jar, tcpdeadline deadline) {
  udpaddress peer;
  if (!lookup(server.host, server.bracketed, &peer, deadline)) return 0;
  peer.port = static_cast<std::uint16_t>(server.port);
  if (!state.tls && !(state.tls = tlsnewcontext())) return 0;
  ++state.keyexchanges;
  // Closed on every way out, a failed allocation's exception too.
  std::unique_ptr<tlssession, void (*)(tlssession *)> session(
      tlsopen(state.tls, peer, server.host, server.bracketed || dottedquad(server.host), kAlpn, deadline), tlsclose);
  tlssession *t = session.get();
  if (!t) return 0;
  const std::string request = ntskerequest();
  int ok = tlswrite(t, request.data(), request.size(), deadline);
  std::vector<unsigned char> response;
  std::unique_ptr<ntskeys> keys(new ntskeys);
  ntskestate state_ = kNtsKeMore;
  while (ok && state_ == kNtsKeMore) {
    unsigned char buf[4096];
    long got = tlsread(t, buf, sizeof buf, deadline);
    if (got <= 0 || response.size() + static_cast<std::size_t>(got) > kNtsKeMaxResponse) {
      ok = 0;
      break;
    }
    response.insert(response.end(), buf, buf + got);
    state_ = ntskeresponse(response.data(), response.size(), keys.get());
  }
  ok = ok && state_ == kNtsKeDone;
  // The keys of both directions: protocol NTPv4 (0), the AEAD (15), then 0 or 1.
  unsigned char context[5] = {0, kNtsProtocolNtpv4, 0, kNtsAeadSivCmac256, 0};
  if (ok) ok = tlsexport(t, kExporterLabel, context, sizeof context, keys->c2s, sizeof keys->c2s);
  context[4] = 1;
  if (ok) ok = tlsexport(t, kExporterLabel, context, sizeof context, keys->s2c, sizeof keys->s2c);
  OPENSSL_cleanse(response.data(), response.size());
  if (!ok) return 0;
  tlsfinish(t, deadline);
  session.reset();
  udpaddress ntp;
  if (!ntpplace(*keys, peer, &ntp, deadline)) return 0;
  jar->keys = std::move(keys);
  jar->ntp = ntp;
  jar->unanswered = 0;
  return 1;
}

// One NTP request with the jar's next cookie, and the wait for its authenticated reply until
// the deadline. 1 with the reply's first 48 bytes in packet; 0 without; *nak set when the
// server (or someone on the path) refused the cookie.
struct ntsjudging {
  ntsrequestkeys r;
  std::vector<ntscookie> cookies;   // what the authenticated reply brought
  bool nak = false;
};

static int judgereply(const void *context, const unsigned char *datagram, long length) {
  ntsjudging *j = static_cast<ntsjudging *>(const_cast<void *>(context));
  j->cookies.clear();
  switch (ntsjudge(j->r, datagram, length, &j->cookies)) {
    case kNtsAuthentic: return 1;
    case kNtsFailed: return -1;
    case kNtsNak:
      // Unauthenticated: it cannot end the wait, a valid reply may still come.
      j->nak = true;
      return 0;
    default: return 0;
  }
}

static long ntpexchange(sntpquery &q, ntsjar *jar, tcpdeadline deadline, unsigned char *packet, bool *nak) {
  ntsjudging j;
  j.r.keys = jar->keys.get();
  if (!cryptorandom(q.originate, sizeof q.originate) || !cryptorandom(j.r.uniqueid, sizeof j.r.uniqueid) ||
      !cryptorandom(j.r.nonce, sizeof j.r.nonce))
    return -1;
  // The cookie leaves the jar before anything is sent: it is never sent twice.
  std::vector<ntscookie> &cookies = jar->keys->cookies;
  ntscookie cookie = std::move(cookies.front());
  cookies.erase(cookies.begin());
  struct wipe {
    ntscookie &c;
    ~wipe() { OPENSSL_cleanse(c.data(), c.size()); }
  } wiping = {cookie};
  j.r.cookie = &cookie;
  // Placeholders ask for as many more cookies as keep the jar full after the reply.
  j.r.placeholders = static_cast<int>(kNtsCookies - 1 - cookies.size());
  std::vector<unsigned char> request;
  if (!ntsrequest(q, j.r, request)) return -1;

  q.server = jar->ntp;
  // From a port the system picks (RFC 9109): two hosts on one machine can ask at once.
  udpsocket s = sntpopen(jar->ntp.family, 0);
  if (s == kNoSocket) return -1;
  struct closer {
    udpsocket s;
    ~closer() { udpclose(s); }
  } closing = {s};
  ++jar->unanswered;
  long got = sntpask(s, q, request.data(), request.size(), deadline, judgereply, &j, packet);
  *nak = j.nak;
  if (got < 0) return -1;
  jar->unanswered = 0;
  for (ntscookie &c : j.cookies)
    if (cookies.size() < kNtsCookies) cookies.push_back(std::move(c));
  for (ntscookie &c : j.cookies) OPENSSL_cleanse(c.data(), c.size());
  return got;
}

int ntsexchange(ntsstate &state, sntpquery &q, const char *text, int setclock) {
  q.setclock = setclock;
  const steadyclock::time_point start = steadyclock::now();
  // The whole call, whatever servers and the resolver do.
  const tcpdeadline end = start + std::chrono::seconds(kNtsKeWaitSeconds + kSntpWaitSeconds);
  ntsserver server;
  if (!ntsparseserver(text, &server)) return 0;
  ntsjar *jar = jarfor(state, server);
  jar->used = start;
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool exchanged = false;
    if (!jar->keys || jar->keys->cookies.empty()) {
      jar->keys.reset();
      if (jar->failures > 0 && start < jar->retry) return 0;   // still backing off
      const tcpdeadline ke = std::min(end, steadyclock::now() + std::chrono::seconds(kNtsKeWaitSeconds));
      if (!keyexchange(state, server, jar, ke)) {
        int shift = jar->failures < 6 ? jar->failures : 6;
        int backoff = kNtsBackoffSeconds << shift;
        if (backoff > kNtsBackoffMaxSeconds) backoff = kNtsBackoffMaxSeconds;
        ++jar->failures;
        jar->retry = steadyclock::now() + std::chrono::seconds(backoff);
        return 0;
      }
      jar->failures = 0;
      exchanged = true;
    }
    const tcpdeadline wait = std::min(end, steadyclock::now() + std::chrono::seconds(kSntpWaitSeconds));
    unsigned char packet[kSntpPacketSize];
    bool nak = false;
    long got = ntpexchange(q, jar, wait, packet, &nak);
    if (got >= 0) return sntpreply(q, packet, got, clocknow());
    // No authenticated reply. A refused cookie, or too many lost replies, mean new keys;
    // after a refusal one more key exchange and request fit in this call when the keys were
    // not just made.
    if (nak || jar->unanswered >= kNtsUnansweredLimit) jar->keys.reset();
    if (!nak || exchanged || steadyclock::now() >= end) return 0;
  }
  return 0;
}
