// The roots a server certificate must chain to, given to OpenSSL's store: OpenSSL's own
// default places on Linux, the system's "ROOT" store on Windows, and on both the file that
// SSL_CERT_FILE names when it is set.
#pragma once
#include <openssl/x509.h>

struct tlsroots;

// Gives the store its roots; null on failure. What it returns is freed by tlsfreeroots once
// the store is gone. The store may still hold no root: then no certificate verifies.
tlsroots *tlsaddroots(X509_STORE *store);
void tlsfreeroots(tlsroots *roots);
