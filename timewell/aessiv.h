// AEAD_AES_SIV_CMAC_256 (RFC 5297's SIV mode with CMAC and AES-128, a 32-byte key), the
// algorithm that authenticates the NTP packets of authenticated time. The associated data is a
// list of items; a nonce, where one is used, is its last item. The output is the 16-byte
// synthetic IV followed by the ciphertext.
//
// A text of one byte or more is sealed through OpenSSL's EVP interface ("AES-128-SIV"). An
// empty text, which every NTS client seals and which servers may send back, is one OpenSSL
// 3.0 can neither seal nor open in that mode: for it the synthetic IV is RFC 5297's S2V
// computed over OpenSSL's CMAC (there is no ciphertext to make). Opening decrypts with
// OpenSSL's AES-CTR and checks the S2V of the result, for every length: OpenSSL's SIV cipher
// reports a forged tag and its own failure (no memory) alike, and a caller must tell a
// forgery, which it ignores, from its own trouble, which ends the exchange now. That S2V is
// the one piece of this mode written here; sivs2v exposes it so that tests can hold it
// against RFC 5297's vectors and against OpenSSL's own SIV.
#pragma once
#include <cstddef>

const std::size_t kSivKeySize = 32;
const std::size_t kSivTagSize = 16;

struct sivitem {
  const unsigned char *data;
  std::size_t size;
};

// Encrypts plain (size bytes, 0 allowed) into out (kSivTagSize + size bytes): 1 on success,
// 0 when the library failed (no memory).
int sivseal(const unsigned char *key, const sivitem *ad, std::size_t nad, const unsigned char *plain,
            std::size_t size, unsigned char *out);
// Checks and decrypts sealed (at least kSivTagSize bytes) into plain (size - kSivTagSize
// bytes): 1 when the tag verifies, 0 when it does not (plain then holds nothing to use), -1
// when the library failed, so that a caller can tell a forgery from its own trouble.
int sivopen(const unsigned char *key, const sivitem *ad, std::size_t nad, const unsigned char *sealed,
            std::size_t size, unsigned char *plain);
// RFC 5297's S2V with the 16-byte key k1 over the strings ad[0..nad-1] and then text: 1 with
// the 16 bytes in v, 0 on failure.
int sivs2v(const unsigned char *k1, const sivitem *ad, std::size_t nad, const unsigned char *text,
           std::size_t size, unsigned char *v);
