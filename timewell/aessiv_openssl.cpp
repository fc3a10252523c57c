// AES-SIV: OpenSSL's EVP cipher for texts of a byte or more; for the empty text, S2V over
// OpenSSL's CMAC (EVP_MAC), which is all SIV computes when there is nothing to encrypt.
#include "aessiv.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>

#include "tlsprocess.h"

namespace {

const std::size_t kBlock = 16;

// Runs one seal (encrypt 1) or open through OpenSSL's SIV cipher; the tag is read from or
// written to tag. 1 done (for an open: the tag verified), 0 the tag did not verify, -1 the
// library failed (an open cannot always tell those two apart: sivopen does not use it).
int evpsiv(int encrypt, const unsigned char *key, const sivitem *ad, std::size_t nad,
           const unsigned char *in, std::size_t size, unsigned char *out, unsigned char *tag) {
  if (size == 0 || size > 65536 || !tlsprocessready()) return -1;
  EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-128-SIV", nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int ok = cipher && ctx && EVP_CipherInit_ex2(ctx, cipher, key, nullptr, encrypt, nullptr) == 1 &&
           EVP_CIPHER_CTX_get_key_length(ctx) == static_cast<int>(kSivKeySize);
  if (ok && !encrypt)
    ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, kSivTagSize, tag) == 1;
  int len = 0;
  for (std::size_t i = 0; ok && i < nad; ++i)
    ok = EVP_CipherUpdate(ctx, nullptr, &len, ad[i].data, static_cast<int>(ad[i].size)) == 1;
  int result = ok ? 1 : -1;
  // The text's update is where the mode computes (and, opening, checks) the synthetic IV: a
  // failure there while opening is a tag that does not verify, unless the library recorded an
  // error of its own (an allocation).
  if (ok) {
    ERR_clear_error();
    if (EVP_CipherUpdate(ctx, out, &len, in, static_cast<int>(size)) != 1 ||
        EVP_CipherFinal_ex(ctx, out + size, &len) != 1)
      result = !encrypt && ERR_peek_error() == 0 ? 0 : -1;
  }
  if (result == 1 && encrypt && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, kSivTagSize, tag) != 1)
    result = -1;
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  ERR_clear_error();
  return result;
}

// RFC 5297's doubling in GF(2^128).
void dbl(unsigned char *d) {
  const unsigned char carry = d[0] & 0x80;
  for (std::size_t i = 0; i + 1 < kBlock; ++i) d[i] = static_cast<unsigned char>((d[i] << 1) | (d[i + 1] >> 7));
  d[kBlock - 1] = static_cast<unsigned char>(d[kBlock - 1] << 1);
  if (carry) d[kBlock - 1] ^= 0x87;
}

// AES-CMAC of the parts one after another, under the 16-byte key: 1 with the tag in out.
int cmac(EVP_MAC *mac, const unsigned char *key, const sivitem *parts, std::size_t n, unsigned char *out) {
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  char cipher[] = "AES-128-CBC";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher, 0), OSSL_PARAM_construct_end()};
  int ok = ctx && EVP_MAC_init(ctx, key, kBlock, params) == 1;
  for (std::size_t i = 0; ok && i < n; ++i)
    ok = parts[i].size == 0 || EVP_MAC_update(ctx, parts[i].data, parts[i].size) == 1;
  std::size_t len = 0;
  ok = ok && EVP_MAC_final(ctx, out, &len, kBlock) == 1 && len == kBlock;
  EVP_MAC_CTX_free(ctx);
  return ok;
}

}  // namespace

int sivs2v(const unsigned char *k1, const sivitem *ad, std::size_t nad, const unsigned char *text,
           std::size_t size, unsigned char *v) {
  if (!tlsprocessready()) return 0;
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
  if (!mac) {
    ERR_clear_error();
    return 0;
  }
  unsigned char d[kBlock] = {}, t[kBlock];
  const sivitem zero = {d, kBlock};   // the all-zero block, before d is first written
  int ok = cmac(mac, k1, &zero, 1, d);
  for (std::size_t i = 0; ok && i < nad; ++i) {
    ok = cmac(mac, k1, &ad[i], 1, t);
    dbl(d);
    for (std::size_t j = 0; j < kBlock; ++j) d[j] ^= t[j];
  }
  if (ok && size >= kBlock) {
    // The text with d folded into its last block.
    unsigned char last[kBlock];
    for (std::size_t j = 0; j < kBlock; ++j) last[j] = text[size - kBlock + j] ^ d[j];
    const sivitem parts[] = {{text, size - kBlock}, {last, kBlock}};
    ok = cmac(mac, k1, parts, 2, v);
    OPENSSL_cleanse(last, sizeof last);
  } else if (ok) {
    // The text padded with 0x80 and zeros, folded into the doubled d.
    dbl(d);
    for (std::size_t j = 0; j < size; ++j) d[j] ^= text[j];
    d[size] ^= 0x80;
    const sivitem padded = {d, kBlock};
    ok = cmac(mac, k1, &padded, 1, v);
  }
  OPENSSL_cleanse(d, sizeof d);
  OPENSSL_cleanse(t, sizeof t);
  EVP_MAC_free(mac);
  ERR_clear_error();
  return ok ? 1 : 0;
}

int sivseal(const unsigned char *key, const sivitem *ad, std::size_t nad, const unsigned char *plain,
            std::size_t size, unsigned char *out) {
  if (size == 0) return sivs2v(key, ad, nad, nullptr, 0, out);
  return evpsiv(1, key, ad, nad, plain, size, out + kSivTagSize, out) == 1 ? 1 : 0;
}

// Opening is done in its parts, so that a tag that does not verify is told apart from the
// library's own failure (OpenSSL's SIV cipher reports both alike): the text is decrypted
// with OpenSSL's AES-128-CTR under the second half of the key, from the synthetic IV with
// its two marked bits cleared, and the S2V of the result must give that IV back.
int sivopen(const unsigned char *key, const sivitem *ad, std::size_t nad, const unsigned char *sealed,
            std::size_t size, unsigned char *plain) {
  if (size < kSivTagSize) return 0;
  const std::size_t n = size - kSivTagSize;
  if (n > 65536 || !tlsprocessready()) return -1;
  int ok = 1;
  if (n > 0) {
    unsigned char q[kSivTagSize];
    std::memcpy(q, sealed, kSivTagSize);
    q[8] &= 0x7F;
    q[12] &= 0x7F;
    EVP_CIPHER *ctr = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0, last = 0;
    ok = ctr && ctx && EVP_DecryptInit_ex2(ctx, ctr, key + kSivKeySize / 2, q, nullptr) == 1 &&
         EVP_DecryptUpdate(ctx, plain, &len, sealed + kSivTagSize, static_cast<int>(n)) == 1 &&
         EVP_DecryptFinal_ex(ctx, plain + len, &last) == 1 && static_cast<std::size_t>(len + last) == n;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(ctr);
    ERR_clear_error();
  }
  unsigned char v[kSivTagSize];
  if (!ok || !sivs2v(key, ad, nad, plain, n, v)) {
    if (n > 0) OPENSSL_cleanse(plain, n);
    return -1;
  }
  if (CRYPTO_memcmp(v, sealed, kSivTagSize) == 0) return 1;
  if (n > 0) OPENSSL_cleanse(plain, n);
  return 0;
}
