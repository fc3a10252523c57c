// Authenticated time: the server text, the key exchange's records, the NTP packet's extension
// fields, and the exchange that joins them. The TLS session (tls.h) and the AEAD (aessiv.h)
// are OpenSSL's; everything here is plain byte handling, the same on every platform.
#include "nts.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>

#include "aessiv.h"
#include "calendar.h"
#include "cryptorandom.h"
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

bool ntsservertext(const char *text) {
  for (std::size_t i = 0; i < kSchemeLength; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kScheme[i]) return false;   // stops at the NUL
  return true;
}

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

ntskestate ntskeresponse(const unsigned char *data, std::size_t n, ntskeys *keys) {
  keys->cookie.clear();
  keys->ntphost.clear();
  keys->ntpport = kNtsNtpPort;
  bool protocol = false, aead = false;
  for (std::size_t at = 0;;) {
    if (n - at < 4) return kNtsKeMore;
    const bool critical = (data[at] & 0x80) != 0;
    const unsigned type = get16(data + at) & 0x7FFF;
    const std::size_t size = get16(data + at + 2);
    if (size > kNtsKeMaxRecordBody) return kNtsKeRefused;
    if (n - at - 4 < size) return kNtsKeMore;
    const unsigned char *body = data + at + 4;
    at += 4 + size;
    switch (type) {
      case kNtsRecEnd:
        if (size != 0 || !protocol || !aead || keys->cookie.empty()) return kNtsKeRefused;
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
        // The first cookie that fits an NTP packet's field without padding is used; others
        // are not needed by an exchange that sends one request.
        if (keys->cookie.empty() && size > 0 && size <= kNtsMaxCookie && size % 4 == 0)
          keys->cookie.assign(body, body + size);
        break;
      case kNtsRecServer: {
        if (!keys->ntphost.empty() || size == 0 || size > static_cast<std::size_t>(kMaxHostName)) return kNtsKeRefused;
        for (std::size_t i = 0; i < size; ++i)
          if (body[i] <= ' ' || body[i] >= 0x7F) return kNtsKeRefused;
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
  const std::vector<unsigned char> &cookie = r.keys->cookie;
  if (cookie.empty() || cookie.size() > kNtsMaxCookie) return false;
  out.assign(kSntpPacketSize, 0);
  out[0] = 0x23;   // leap 0, version 4, client: extension fields are NTPv4's
  std::memcpy(out.data() + kSntpTransmitAt, q.originate, kSntpStampSize);
  addfield(out, kNtsEfUniqueId, r.uniqueid, sizeof r.uniqueid);
  addfield(out, kNtsEfCookie, cookie.data(), cookie.size());

  // The authenticator seals one No-Operation field (the server ignores it) rather than no
  // text at all: OpenSSL 3 before 3.5 cannot seal an empty text in SIV mode. Its tag covers
  // the packet so far and the nonce.
  const std::size_t authat = out.size();
  std::vector<unsigned char> noop;
  addfield(noop, kNtsEfNoOperation, nullptr, 12);
  std::vector<unsigned char> sealed(kSivTagSize + noop.size());
  const sivitem ad[] = {{out.data(), authat}, {r.nonce, sizeof r.nonce}};
  if (!sivseal(r.keys->c2s, ad, 2, noop.data(), noop.size(), sealed.data())) return false;
  std::vector<unsigned char> body;
  put16(body, sizeof r.nonce);
  put16(body, static_cast<unsigned>(sealed.size()));
  body.insert(body.end(), r.nonce, r.nonce + sizeof r.nonce);
  body.insert(body.end(), sealed.begin(), sealed.end());
  addfield(out, kNtsEfAuthenticator, body.data(), body.size());
  return true;
}

bool ntsreadfields(const unsigned char *datagram, long length, ntsfields *out) {
  *out = ntsfields();
  if (length < kSntpPacketSize) return false;
  const std::size_t n = static_cast<std::size_t>(length);
  for (std::size_t at = kSntpPacketSize; at < n;) {
    if (out->authat >= 0) return false;   // a field after the authenticator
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

ntsverdict ntsjudge(const ntsrequestkeys &r, const unsigned char *datagram, long length) {
  ntsfields f;
  if (!ntsreadfields(datagram, length, &f)) return kNtsIgnore;
  if (f.uniqueids != 1 || f.uniqueidsize != kNtsUniqueIdBytes ||
      std::memcmp(f.uniqueid, r.uniqueid, kNtsUniqueIdBytes) != 0)
    return kNtsIgnore;
  if (f.authat >= 0) {
    std::vector<unsigned char> plain(f.sealedsize - kSivTagSize + 1);
    const sivitem ad[] = {{datagram, static_cast<std::size_t>(f.authat)}, {f.nonce, f.noncesize}};
    if (sivopen(r.keys->s2c, ad, 2, f.sealed, f.sealedsize, plain.data())) return kNtsAuthentic;
  }
  // Not authenticated, but it answers this request: a kiss-o'-death "NTSN" says the server
  // refused the cookie. The exchange ends at once, as for a server without the time.
  if (datagram[1] == 0 && std::memcmp(datagram + 12, "NTSN", 4) == 0) return kNtsNak;
  return kNtsIgnore;
}

static int judgereply(const void *context, const unsigned char *datagram, long length) {
  return ntsjudge(*static_cast<const ntsrequestkeys *>(context), datagram, length);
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

// The key exchange with the server, within its deadline: 1 with keys filled, 0 otherwise.
static int keyexchange(const ntsserver &server, ntskeys *keys) {
  const tcpdeadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kNtsKeWaitSeconds);
  udpaddress peer;
  if (server.bracketed) {
    if (!udpresolve6(server.host, 0, &peer)) return 0;
  } else if (!udpresolve4(server.host, &peer) && !udpresolve6(server.host, 1, &peer)) {
    return 0;
  }
  peer.port = static_cast<std::uint16_t>(server.port);
  // Closed on every way out, a failed allocation's exception too.
  std::unique_ptr<tlssession, void (*)(tlssession *)> session(
      tlsopen(peer, server.host, server.bracketed || dottedquad(server.host), kAlpn, deadline), tlsclose);
  tlssession *t = session.get();
  if (!t) return 0;
  const std::string request = ntskerequest();
  int ok = tlswrite(t, request.data(), request.size(), deadline);
  std::vector<unsigned char> response;
  ntskestate state = kNtsKeMore;
  while (ok && state == kNtsKeMore) {
    unsigned char buf[4096];
    long got = tlsread(t, buf, sizeof buf, deadline);
    if (got <= 0 || response.size() + static_cast<std::size_t>(got) > kNtsKeMaxResponse) {
      ok = 0;
      break;
    }
    response.insert(response.end(), buf, buf + got);
    state = ntskeresponse(response.data(), response.size(), keys);
  }
  ok = ok && state == kNtsKeDone;
  // The keys of both directions: protocol NTPv4 (0), the AEAD (15), then 0 or 1.
  unsigned char context[5] = {0, kNtsProtocolNtpv4, 0, kNtsAeadSivCmac256, 0};
  if (ok) ok = tlsexport(t, kExporterLabel, context, sizeof context, keys->c2s, sizeof keys->c2s);
  context[4] = 1;
  if (ok) ok = tlsexport(t, kExporterLabel, context, sizeof context, keys->s2c, sizeof keys->s2c);
  return ok;
}

int ntsexchange(sntpquery &q, const char *text, int setclock) {
  q.setclock = setclock;
  ntsserver server;
  if (!ntsparseserver(text, &server)) return 0;
  ntskeys keys;
  ntsrequestkeys r;
  r.keys = &keys;
  // Every secret of the NTP request first: without random bytes nothing is sent at all.
  if (!cryptorandom(q.originate, sizeof q.originate) || !cryptorandom(r.uniqueid, sizeof r.uniqueid) ||
      !cryptorandom(r.nonce, sizeof r.nonce))
    return 0;
  if (!keyexchange(server, &keys)) return 0;

  // The NTP server: the one the key exchange named, or the key-exchange host itself. A named
  // one with a colon is an IPv6 address.
  bool bracketed = server.bracketed;
  const std::string &host = keys.ntphost.empty() ? std::string(server.host) : keys.ntphost;
  if (!keys.ntphost.empty()) bracketed = keys.ntphost.find(':') != std::string::npos;
  std::memcpy(q.hostname, host.c_str(), host.size() + 1);
  q.port = keys.ntpport;

  std::vector<unsigned char> request;
  if (!ntsrequest(q, r, request)) return 0;
  unsigned char packet[kSntpPacketSize];
  long got = sntptalk(q, bracketed, request.data(), request.size(), judgereply, &r, packet);
  if (got < 0) return 0;
  return sntpreply(q, packet, got, clocknow());
}
