// The TLS client over OpenSSL 3. OpenSSL never sees the socket: it reads from and writes to
// two memory buffers, and this file moves the bytes between them and tcp.h's calls, each
// bounded by the caller's deadline. So a server that stalls the handshake, or drips it, ends
// the call at the deadline on every platform alike.
#include "tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tlsprocess.h"
#include "tlsroots.h"

struct tlscontext {
  SSL_CTX *ctx = nullptr;
  tlsroots *roots = nullptr;   // freed after the context, whose store uses it
};

struct tlssession {
  SSL *ssl = nullptr;
  BIO *in = nullptr;    // what came from the server, for OpenSSL to read
  BIO *out = nullptr;   // what OpenSSL wrote, to go to the server
  tcpsocket sock = kNoSocket;
};

// Sends whatever OpenSSL has written so far: 1, or 0 on failure.
static int flushout(tlssession *t, tcpdeadline deadline) {
  char buf[16384];
  while (BIO_ctrl_pending(t->out) > 0) {
    int n = BIO_read(t->out, buf, sizeof buf);
    if (n <= 0 || !tcpsend(t->sock, buf, static_cast<std::size_t>(n), deadline)) return 0;
  }
  return 1;
}

// Hands what the server sends next to OpenSSL: 1, or 0 when the stream ended, failed or the
// deadline passed.
static int fillin(tlssession *t, tcpdeadline deadline) {
  char buf[16384];
  long got = tcprecv(t->sock, buf, sizeof buf, deadline);
  return got > 0 && BIO_write(t->in, buf, static_cast<int>(got)) == static_cast<int>(got);
}

// Runs one OpenSSL call until it completes, moving bytes as it asks: its positive result,
// 0 when the server closed the session, -1 on failure or time-out.
template <typename Call>
static int drive(tlssession *t, tcpdeadline deadline, Call call) {
  for (;;) {
    if (tcpmillisleft(deadline) == 0) return -1;
    ERR_clear_error();
    int r = call();
    if (!flushout(t, deadline)) return -1;
    if (r > 0) return r;
    int e = SSL_get_error(t->ssl, r);
    if (e == SSL_ERROR_ZERO_RETURN) return 0;
    if (e != SSL_ERROR_WANT_READ || !fillin(t, deadline)) return -1;
  }
}

tlscontext *tlsnewcontext() {
  if (!tlsprocessready()) return nullptr;
  std::unique_ptr<tlscontext, void (*)(tlscontext *)> owned(new tlscontext, tlsfreecontext);
  tlscontext *c = owned.get();
  c->ctx = SSL_CTX_new(TLS_client_method());
  if (!c->ctx || SSL_CTX_set_min_proto_version(c->ctx, TLS1_3_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(c->ctx, TLS1_3_VERSION) != 1 ||
      (c->roots = tlsaddroots(SSL_CTX_get_cert_store(c->ctx))) == nullptr) {
    ERR_clear_error();
    return nullptr;
  }
  SSL_CTX_set_verify(c->ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_options(c->ctx, SSL_OP_NO_TICKET);
  SSL_CTX_set_session_cache_mode(c->ctx, SSL_SESS_CACHE_OFF);
  return owned.release();
}

void tlsfreecontext(tlscontext *c) {
  if (!c) return;
  SSL_CTX_free(c->ctx);
  tlsfreeroots(c->roots);
  ERR_clear_error();
  delete c;
}

// The name the certificate must carry, the SNI for a host name, and the one ALPN protocol.
static bool setpeer(SSL *ssl, const char *name, bool isaddress, const char *alpn) {
  if (isaddress) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name) != 1) return false;
  } else {
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(ssl, name) != 1 || SSL_set_tlsext_host_name(ssl, name) != 1) return false;
  }
  std::size_t n = std::strlen(alpn);
  if (n == 0 || n > 255) return false;
  std::vector<unsigned char> wire(1, static_cast<unsigned char>(n));
  wire.insert(wire.end(), alpn, alpn + n);
  return SSL_set_alpn_protos(ssl, wire.data(), static_cast<unsigned>(wire.size())) == 0;   // 0 is success here
}

// The server chose exactly the protocol offered (one that chose none is refused).
static bool alpnagreed(SSL *ssl, const char *alpn) {
  const unsigned char *chosen = nullptr;
  unsigned n = 0;
  SSL_get0_alpn_selected(ssl, &chosen, &n);
  return chosen && n == std::strlen(alpn) && std::memcmp(chosen, alpn, n) == 0;
}

tlssession *tlsopen(tlscontext *c, const udpaddress &peer, const char *name, bool isaddress, const char *alpn,
                    tcpdeadline deadline) {
  if (!c || !tlsprocessready()) return nullptr;
  // Freed on every way out, a failed allocation's exception too, unless handed back.
  std::unique_ptr<tlssession, void (*)(tlssession *)> owned(new tlssession, tlsclose);
  tlssession *t = owned.get();
  bool ok = (t->ssl = SSL_new(c->ctx)) != nullptr &&
            (t->in = BIO_new(BIO_s_mem())) != nullptr && (t->out = BIO_new(BIO_s_mem())) != nullptr;
  if (ok) {
    SSL_set_bio(t->ssl, t->in, t->out);   // the session owns both buffers from here on
    ok = setpeer(t->ssl, name, isaddress, alpn);
  } else {
    BIO_free(t->in);
    t->in = nullptr;
  }
  if (ok) ok = (t->sock = tcpconnect(peer, deadline)) != kNoSocket;
  if (ok) ok = drive(t, deadline, [t] { return SSL_connect(t->ssl); }) > 0;
  // The handshake fails unless the chain verifies; the result is read once more so that no
  // path can take an unverified peer.
  if (ok) ok = SSL_get_verify_result(t->ssl) == X509_V_OK && alpnagreed(t->ssl, alpn);
  return ok ? owned.release() : nullptr;
}

int tlswrite(tlssession *t, const void *data, std::size_t n, tcpdeadline deadline) {
  if (n == 0) return 1;
  if (n > 65536) return 0;
  int len = static_cast<int>(n);
  return drive(t, deadline, [t, data, len] { return SSL_write(t->ssl, data, len); }) == len;
}

long tlsread(tlssession *t, void *buf, std::size_t n, tcpdeadline deadline) {
  int len = n > 65536 ? 65536 : static_cast<int>(n);
  return drive(t, deadline, [t, buf, len] { return SSL_read(t->ssl, buf, len); });
}

int tlsexport(tlssession *t, const char *label, const unsigned char *context, std::size_t contextlen,
              unsigned char *out, std::size_t outlen) {
  return SSL_export_keying_material(t->ssl, out, outlen, label, std::strlen(label), context, contextlen, 1) == 1;
}

int tlsfinish(tlssession *t, tcpdeadline deadline) {
  ERR_clear_error();
  // One call queues the alert; the server's own close_notify is not waited for.
  SSL_shutdown(t->ssl);
  int ok = flushout(t, deadline);
  ERR_clear_error();
  return ok;
}

void tlsclose(tlssession *t) {
  if (!t) return;
  if (t->ssl) {
    SSL_free(t->ssl);   // frees both buffers with it
  } else {
    BIO_free(t->in);
    BIO_free(t->out);
  }
  if (t->sock != kNoSocket) tcpclose(t->sock);
  ERR_clear_error();
  delete t;
}
