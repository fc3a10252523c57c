// The TLS client of the key exchange of authenticated time, and the one place where timewell
// meets its TLS library (OpenSSL 3): TLS 1.3 only, one application protocol offered by ALPN
// and required back, the server's certificate checked against the trusted roots and against
// the name that was asked for (a host name, sent as SNI too, or an IP address). Every call is
// bounded by the caller's deadline; the socket calls are tcp.h's, so that no TLS library
// touches a socket.
#pragma once
#include <cstddef>

#include "tcp.h"

struct tlscontext;
struct tlssession;

// The client context: TLS 1.3 only, the peer's certificate required, no session resumption
// (nothing here would use it: tickets a server sends are read and dropped). Its trusted roots
// (tlsroots.h) are looked up as chains need them and kept with it, so one context serves
// every session of a plug-in's lifetime. Null on failure.
tlscontext *tlsnewcontext();
void tlsfreecontext(tlscontext *c);   // null is allowed

// Connects to the peer and completes the handshake before the deadline. name is what the
// certificate must be for: a host name, or with isaddress an IPv4 or IPv6 address in text.
// alpn is the protocol's name (without its length byte). Null on any failure, the socket closed.
// The deadline is looked at between every two steps of the TLS library, not only when a socket
// would block: a server that keeps it busy (a flood of post-handshake messages) cannot hold
// the caller past it.
tlssession *tlsopen(tlscontext *c, const udpaddress &peer, const char *name, bool isaddress, const char *alpn,
                    tcpdeadline deadline);
// Sends all n bytes: 1, or 0 on failure.
int tlswrite(tlssession *t, const void *data, std::size_t n, tcpdeadline deadline);
// Reads what has arrived, at most n bytes, waiting until the deadline for the first: their
// number, 0 once the server has ended the stream, -1 on failure or time-out.
long tlsread(tlssession *t, void *buf, std::size_t n, tcpdeadline deadline);
// Keying material from the session's exporter (RFC 5705 as TLS 1.3 defines it): 1 on success.
int tlsexport(tlssession *t, const char *label, const unsigned char *context, std::size_t contextlen,
              unsigned char *out, std::size_t outlen);
// Ends the session as TLS asks, with a close_notify alert sent before the deadline (what the
// server then sends is not waited for): 1 when it went out.
int tlsfinish(tlssession *t, tcpdeadline deadline);
// Frees the session and closes its socket; null is allowed.
void tlsclose(tlssession *t);
