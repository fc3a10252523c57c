// OpenSSL linked into the DLL: initialised without an exit-list entry, and cleaned up by the
// DLL's own static destructor when the DLL is unloaded (or the process ends while it is
// loaded). A copy that was never used has nothing to clean up. A later load of the DLL maps a
// fresh copy, which initialises anew.
#include "tlsprocess.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

int tlsprocessready() { return OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1; }

namespace {

struct opensslend {
  ~opensslend() { OPENSSL_cleanup(); }
};
opensslend g_end;

}  // namespace
