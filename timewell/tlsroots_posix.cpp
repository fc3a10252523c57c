// Trusted roots on Linux: OpenSSL's default file and folder (Debian's /etc/ssl/certs), which
// SSL_CERT_FILE and SSL_CERT_DIR replace when they are set.
#include "tlsroots.h"

int tlsloadroots(X509_STORE *store) { return X509_STORE_set_default_paths(store) == 1; }
