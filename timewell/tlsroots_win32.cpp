// Trusted roots on Windows: every certificate of the system's "ROOT" store (the machine's and
// the user's trusted roots, as CryptoAPI shows them), copied into OpenSSL's store, and the
// file that SSL_CERT_FILE names when it is set. OpenSSL's own default places are not used:
// on Windows they are folders that no one maintains.
//
// The Windows headers come first: OpenSSL's own headers then undo the names that wincrypt.h
// defines as macros (X509_NAME and others).
#include <windows.h>
#include <wincrypt.h>

#include "tlsroots.h"

#include <vector>

// SSL_CERT_FILE as UTF-8, which OpenSSL's file calls take on Windows; "" when not set.
static std::vector<char> certfile() {
  DWORD n = GetEnvironmentVariableW(L"SSL_CERT_FILE", nullptr, 0);
  if (n == 0) return std::vector<char>(1, '\0');
  std::vector<wchar_t> wide(n + 1);
  n = GetEnvironmentVariableW(L"SSL_CERT_FILE", wide.data(), n + 1);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  if (n == 0 || bytes <= 0) return std::vector<char>(1, '\0');
  std::vector<char> utf8(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

int tlsloadroots(X509_STORE *store) {
  HCERTSTORE system = CertOpenSystemStoreW(0, L"ROOT");
  if (system) {
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(system, nullptr); c;
         c = CertEnumCertificatesInStore(system, c)) {
      const unsigned char *der = c->pbCertEncoded;
      X509 *x = d2i_X509(nullptr, &der, static_cast<long>(c->cbCertEncoded));
      if (x) {
        X509_STORE_add_cert(store, x);   // a duplicate is refused harmlessly
        X509_free(x);
      }
    }
    CertCloseStore(system, 0);
  }
  std::vector<char> file = certfile();
  if (file[0]) X509_STORE_load_file(store, file.data());
  return 1;
}
