// AES-SIV through OpenSSL's EVP interface: each associated-data item is one update without
// output, in order, and the synthetic IV is the cipher's tag.
#include "aessiv.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <vector>

#include "tlsprocess.h"

// Runs one seal (encrypt 1) or open; the tag is read from or written to tag.
static int siv(int encrypt, const unsigned char *key, const sivitem *ad, std::size_t nad,
               const unsigned char *in, std::size_t size, unsigned char *out, unsigned char *tag) {
  if (size > 65536 || !tlsprocessready()) return 0;
  EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-128-SIV", nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int ok = cipher && ctx && EVP_CipherInit_ex2(ctx, cipher, key, nullptr, encrypt, nullptr) == 1 &&
           EVP_CIPHER_CTX_get_key_length(ctx) == static_cast<int>(kSivKeySize);
  if (ok && !encrypt)
    ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, kSivTagSize, tag) == 1;
  int len = 0;
  for (std::size_t i = 0; ok && i < nad; ++i)
    ok = EVP_CipherUpdate(ctx, nullptr, &len, ad[i].data, static_cast<int>(ad[i].size)) == 1;
  // The text goes through one update even when it is empty: that update is where the mode
  // computes (and, opening, checks) the synthetic IV.
  unsigned char none = 0;
  if (ok) ok = EVP_CipherUpdate(ctx, size ? out : &none, &len, size ? in : &none, static_cast<int>(size)) == 1;
  if (ok) ok = EVP_CipherFinal_ex(ctx, size ? out + size : &none, &len) == 1;
  if (ok && encrypt)
    ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, kSivTagSize, tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  ERR_clear_error();
  return ok ? 1 : 0;
}

int sivseal(const unsigned char *key, const sivitem *ad, std::size_t nad, const unsigned char *plain,
            std::size_t size, unsigned char *out) {
  return siv(1, key, ad, nad, plain, size, out + kSivTagSize, out);
}

int sivopen(const unsigned char *key, const sivitem *ad, std::size_t nad, const unsigned char *sealed,
            std::size_t size, unsigned char *plain) {
  if (size < kSivTagSize) return 0;
  std::vector<unsigned char> tag(sealed, sealed + kSivTagSize);
  return siv(0, key, ad, nad, sealed + kSivTagSize, size - kSivTagSize, plain, tag.data());
}
