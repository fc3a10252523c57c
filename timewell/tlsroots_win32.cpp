// Trusted roots on Windows: the system's "ROOT" store (the machine's and the user's trusted
// roots, as CryptoAPI shows them), and the file that SSL_CERT_FILE names when it is set.
// OpenSSL's own default places are not used: on Windows they are folders no one maintains.
//
// The ROOT store is asked by subject as a chain is built, through a lookup method of OpenSSL's
// store: only the certificates that can issue the one at hand are copied out, and the store
// is not opened at all when the file's roots already complete the chain. (Opening it and
// copying all of it for every request costs about 100 ms under Wine.)
//
// The Windows headers come first: OpenSSL's own headers then undo the names that wincrypt.h
// defines as macros (X509_NAME and others).
#include <windows.h>
#include <wincrypt.h>

#include "tlsroots.h"

#include <vector>

struct tlsroots {
  X509_LOOKUP_METHOD *method;
};

// The ROOT store's certificates with the subject name, added to the lookup's store; the
// first of them is the answer.
static int rootbysubject(X509_LOOKUP *lookup, X509_LOOKUP_TYPE type, const X509_NAME *name, X509_OBJECT *ret) {
  if (type != X509_LU_X509) return 0;
  unsigned char *der = nullptr;
  int size = i2d_X509_NAME(name, &der);
  if (size <= 0) return 0;
  HCERTSTORE system = CertOpenSystemStoreW(0, L"ROOT");
  int found = 0;
  if (system) {
    CERT_NAME_BLOB subject = {static_cast<DWORD>(size), der};
    for (PCCERT_CONTEXT c = nullptr;
         (c = CertFindCertificateInStore(system, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_NAME, &subject, c)) != nullptr;) {
      const unsigned char *p = c->pbCertEncoded;
      X509 *x = d2i_X509(nullptr, &p, static_cast<long>(c->cbCertEncoded));
      if (!x) continue;
      X509_STORE_add_cert(X509_LOOKUP_get_store(lookup), x);   // a duplicate is refused harmlessly
      if (!found && X509_OBJECT_set1_X509(ret, x) == 1) found = 1;
      X509_free(x);
    }
    CertCloseStore(system, 0);
  }
  OPENSSL_free(der);
  return found;
}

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

tlsroots *tlsaddroots(X509_STORE *store) {
  std::vector<char> file = certfile();
  if (file[0]) X509_STORE_load_file(store, file.data());   // a file that cannot be read adds nothing
  tlsroots *roots = new tlsroots;
  roots->method = X509_LOOKUP_meth_new("Windows ROOT store");
  if (!roots->method || X509_LOOKUP_meth_set_get_by_subject(roots->method, rootbysubject) != 1 ||
      !X509_STORE_add_lookup(store, roots->method)) {
    tlsfreeroots(roots);
    return nullptr;
  }
  return roots;
}

void tlsfreeroots(tlsroots *roots) {
  if (!roots) return;
  X509_LOOKUP_meth_free(roots->method);
  delete roots;
}
