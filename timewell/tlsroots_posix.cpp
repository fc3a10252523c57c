// Trusted roots on Linux: OpenSSL's hashed certificate folder (Debian's /etc/ssl/certs, or
// the folders SSL_CERT_DIR names), read one file per issuer as chains need them, and the file
// that SSL_CERT_FILE names when it is set. OpenSSL's default bundle file is not read: Debian
// keeps the same roots in the folder, and parsing the whole bundle costs more than a whole
// authenticated Check.
#include "tlsroots.h"

#include <cstdlib>

struct tlsroots {};
static tlsroots g_roots;

tlsroots *tlsaddroots(X509_STORE *store) {
  const char *file = std::getenv(X509_get_default_cert_file_env());
  if (file && *file) X509_STORE_load_file(store, file);   // a file that cannot be read adds nothing
  const char *dir = std::getenv(X509_get_default_cert_dir_env());
  if (!dir || !*dir) dir = X509_get_default_cert_dir();
  X509_LOOKUP *folder = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
  if (!folder || X509_LOOKUP_add_dir(folder, dir, X509_FILETYPE_PEM) != 1) return nullptr;
  return &g_roots;
}

void tlsfreeroots(tlsroots *) {}
