// Trusted roots on Linux: OpenSSL's default file and folder (Debian's /etc/ssl/certs), which
// SSL_CERT_FILE and SSL_CERT_DIR replace when they are set. The folder is read by subject
// hash as certificates are looked up.
#include "tlsroots.h"

struct tlsroots {};
static tlsroots g_defaultpaths;

tlsroots *tlsaddroots(X509_STORE *store) {
  return X509_STORE_set_default_paths(store) == 1 ? &g_defaultpaths : nullptr;
}

void tlsfreeroots(tlsroots *) {}
