// AEAD_AES_SIV_CMAC_256 (RFC 5297's SIV mode with CMAC and AES-128, a 32-byte key), the
// algorithm that authenticates the NTP packets of authenticated time, through OpenSSL's EVP
// interface ("AES-128-SIV"). The associated data is a list of items; a nonce, where one is
// used, is its last item. The output is the 16-byte synthetic IV followed by the ciphertext.
// The text must not be empty: OpenSSL 3 before 3.5 refuses to seal or open an empty one in
// this mode (both calls then fail), so callers always have a text to seal.
#pragma once
#include <cstddef>

const std::size_t kSivKeySize = 32;
const std::size_t kSivTagSize = 16;

struct sivitem {
  const unsigned char *data;
  std::size_t size;
};

// Encrypts plain (size bytes) into out (kSivTagSize + size bytes): 1 on success.
int sivseal(const unsigned char *key, const sivitem *ad, std::size_t nad, const unsigned char *plain,
            std::size_t size, unsigned char *out);
// Checks and decrypts sealed (at least kSivTagSize bytes) into plain (size - kSivTagSize
// bytes): 1 when the tag verifies, 0 otherwise (plain then holds nothing to use).
int sivopen(const unsigned char *key, const sivitem *ad, std::size_t nad, const unsigned char *sealed,
            std::size_t size, unsigned char *plain);
