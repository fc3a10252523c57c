// The roots a server certificate must chain to, loaded into OpenSSL's store: OpenSSL's own
// default places on Linux, the system's "ROOT" store on Windows, and on both the file that
// SSL_CERT_FILE names when it is set.
#pragma once
#include <openssl/x509.h>

// 1 when the store could be filled (it may still hold no root: then no certificate verifies).
int tlsloadroots(X509_STORE *store);
