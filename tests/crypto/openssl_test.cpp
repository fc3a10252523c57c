// OpenSSL as the time plug-in links it: Debian's libssl3 on Linux, the static libraries that
// tools/build-openssl configures down for Windows. AES-SIV through EVP against RFC 5297's
// vectors, and TLS 1.3 handshakes over a memory pipe between a client set up as a key
// exchange client is (TLS 1.3 only, the server's certificate and name checked, ALPN) and a
// server in the same process, with the keying material exporter read on both ends.
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

bytes unhex(const std::string &text) {
  bytes out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

struct freecipherctx {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct freecipher {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
struct freepkey {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct freex509 {
  void operator()(X509 *x) const { X509_free(x); }
};
struct freesslctx {
  void operator()(SSL_CTX *c) const { SSL_CTX_free(c); }
};
struct freessl {
  void operator()(SSL *s) const { SSL_free(s); }
};
using cipherctx = std::unique_ptr<EVP_CIPHER_CTX, freecipherctx>;
using pkey = std::unique_ptr<EVP_PKEY, freepkey>;
using x509 = std::unique_ptr<X509, freex509>;
using sslctx = std::unique_ptr<SSL_CTX, freesslctx>;
using ssl = std::unique_ptr<SSL, freessl>;

// ---- AES-SIV ---------------------------------------------------------------------------

// AEAD_AES_SIV_CMAC_256: "AES-128-SIV" with a 32-byte key. The associated data items go in
// one update each (a nonce is the last of them); the output is the tag V, then the ciphertext.
bool sivseal(const bytes &key, const std::vector<bytes> &ad, const bytes &plain, bytes &out) {
  std::unique_ptr<EVP_CIPHER, freecipher> aes(EVP_CIPHER_fetch(nullptr, "AES-128-SIV", nullptr));
  cipherctx ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  bytes tag(16), cipher(plain.size());
  if (!aes || !ctx || !EVP_EncryptInit_ex2(ctx.get(), aes.get(), key.data(), nullptr, nullptr)) return false;
  for (const bytes &item : ad)
    if (!EVP_EncryptUpdate(ctx.get(), nullptr, &n, item.data(), static_cast<int>(item.size()))) return false;
  if (!EVP_EncryptUpdate(ctx.get(), cipher.data(), &n, plain.data(), static_cast<int>(plain.size())) ||
      !EVP_EncryptFinal_ex(ctx.get(), cipher.data() + n, &n) ||
      !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, 16, tag.data()))
    return false;
  out = tag;
  out.insert(out.end(), cipher.begin(), cipher.end());
  return true;
}

// The reverse: true only when the tag verifies, with the plaintext in PLAIN.
bool sivopen(const bytes &key, const std::vector<bytes> &ad, const bytes &sealed, bytes &plain) {
  if (sealed.size() < 16) return false;
  std::unique_ptr<EVP_CIPHER, freecipher> aes(EVP_CIPHER_fetch(nullptr, "AES-128-SIV", nullptr));
  cipherctx ctx(EVP_CIPHER_CTX_new());
  bytes tag(sealed.begin(), sealed.begin() + 16), cipher(sealed.begin() + 16, sealed.end());
  int n = 0;
  plain.assign(cipher.size(), 0);
  if (!aes || !ctx || !EVP_DecryptInit_ex2(ctx.get(), aes.get(), key.data(), nullptr, nullptr) ||
      !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, 16, tag.data()))
    return false;
  for (const bytes &item : ad)
    if (!EVP_DecryptUpdate(ctx.get(), nullptr, &n, item.data(), static_cast<int>(item.size()))) return false;
  return EVP_DecryptUpdate(ctx.get(), plain.data(), &n, cipher.data(), static_cast<int>(cipher.size())) &&
         EVP_DecryptFinal_ex(ctx.get(), plain.data() + n, &n);
}

struct sivcase {
  const char *name;
  const char *key;
  std::vector<const char *> ad;
  const char *plain;
  const char *sealed;  // V, then C
};

// RFC 5297, appendix A.1 (deterministic: one associated data item) and A.2 (nonce-based: two
// items and the nonce).
const sivcase kSivCases[] = {
    {"A.1 deterministic",
     "fffefdfc fbfaf9f8 f7f6f5f4 f3f2f1f0 f0f1f2f3 f4f5f6f7 f8f9fafb fcfdfeff",
     {"10111213 14151617 18191a1b 1c1d1e1f 20212223 24252627"},
     "11223344 55667788 99aabbcc ddee",
     "85632d07 c6e8f37f 950acd32 0a2ecc93 40c02b96 90c4dc04 daef7f6a fe5c"},
    {"A.2 nonce-based",
     "7f7e7d7c 7b7a7978 77767574 73727170 40414243 44454647 48494a4b 4c4d4e4f",
     {"00112233 44556677 8899aabb ccddeeff deaddada deaddada ffeeddcc bbaa9988 77665544 33221100",
      "10203040 50607080 90a0", "09f91102 9d74e35b d84156c5 635688c0"},
     "74686973 20697320 736f6d65 20706c61 696e7465 78742074 6f20656e 63727970 74207573 696e6720 "
     "5349562d 414553",
     "7bdb6e3b 432667eb 06f4d14b ff2fbd0f cb900f2f ddbe4043 26601965 c889bf17 dba77ceb 094fa663 "
     "b7a3f748 ba8af829 ea64ad54 4a272e9c 485b62a3 fd5c0d"},
};

TEST(AesSiv, Rfc5297VectorsSealAndOpen) {
  for (const sivcase &c : kSivCases) {
    SCOPED_TRACE(c.name);
    bytes key = unhex(c.key), plain = unhex(c.plain), expected = unhex(c.sealed), sealed, opened;
    std::vector<bytes> ad;
    for (const char *item : c.ad) ad.push_back(unhex(item));
    ASSERT_TRUE(sivseal(key, ad, plain, sealed));
    EXPECT_EQ(sealed, expected);
    ASSERT_TRUE(sivopen(key, ad, expected, opened));
    EXPECT_EQ(opened, plain);
  }
}

// Any change to the tag, the ciphertext, an associated data item or their number is refused.
TEST(AesSiv, ChangedInputIsRefused) {
  for (const sivcase &c : kSivCases) {
    SCOPED_TRACE(c.name);
    bytes key = unhex(c.key), sealed = unhex(c.sealed), opened;
    std::vector<bytes> ad;
    for (const char *item : c.ad) ad.push_back(unhex(item));
    for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, sealed.size() - 1}) {
      bytes bad = sealed;
      bad[at] ^= 0x01;
      EXPECT_FALSE(sivopen(key, ad, bad, opened)) << "byte " << at << " of tag and ciphertext";
    }
    for (std::size_t i = 0; i < ad.size(); ++i) {
      std::vector<bytes> bad = ad;
      bad[i].back() ^= 0x80;
      EXPECT_FALSE(sivopen(key, bad, sealed, opened)) << "associated data item " << i;
    }
    std::vector<bytes> more = ad;
    more.push_back(bytes());
    EXPECT_FALSE(sivopen(key, more, sealed, opened)) << "an empty item more";
    std::vector<bytes> fewer(ad.begin(), ad.end() - 1);
    EXPECT_FALSE(sivopen(key, fewer, sealed, opened)) << "the last item left out";
  }
}

// ---- TLS 1.3 ---------------------------------------------------------------------------

pkey rsakey() {
  static EVP_PKEY *key = EVP_RSA_gen(2048);  // made once: slow where the build has no assembler
  EVP_PKEY_up_ref(key);
  return pkey(key);
}

pkey eckey() { return pkey(EVP_EC_gen("P-256")); }

bool addext(X509 *cert, X509 *issuer, int nid, const char *value) {
  X509V3_CTX v3;
  X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
  bool ok = ext && X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate valid from an hour ago for a day: a CA's (self-signed when ISSUER is null) or a
// server's for DNS name NAME.
x509 certificate(const char *cn, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerkey, const char *name) {
  static long serial = 1;
  x509 cert(X509_new());
  X509_NAME *subject = X509_NAME_new();
  bool ok = cert && subject && X509_set_version(cert.get(), 2) &&
            ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++) &&
            X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400) &&
            X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char *>(cn), -1, -1, 0) &&
            X509_set_subject_name(cert.get(), subject) &&
            X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : subject) &&
            X509_set_pubkey(cert.get(), key);
  X509_NAME_free(subject);
  X509 *signer = issuer ? issuer : cert.get();
  if (ok && !name)
    ok = addext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         addext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  if (ok && name)
    ok = addext(cert.get(), signer, NID_subject_alt_name, (std::string("DNS:") + name).c_str()) &&
         addext(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  if (ok) ok = X509_sign(cert.get(), issuer ? issuerkey : key, EVP_sha256()) > 0;
  if (!ok) cert.reset();
  return cert;
}

const unsigned char kAlpn[] = "\x07ntske/1";
const char kExporterLabel[] = "EXPORTER-network-time-security";

int selectalpn(SSL *, const unsigned char **out, unsigned char *outlen, const unsigned char *in,
               unsigned int inlen, void *) {
  unsigned char *chosen = nullptr;
  if (SSL_select_next_proto(&chosen, outlen, kAlpn, sizeof kAlpn - 1, in, inlen) != OPENSSL_NPN_NEGOTIATED)
    return SSL_TLSEXT_ERR_ALERT_FATAL;
  *out = chosen;
  return SSL_TLSEXT_ERR_OK;
}

// The client as a key exchange client makes it: TLS 1.3 only, the peer verified against the
// given root, the offered groups as given, ALPN ntske/1.
sslctx clientcontext(X509 *root, const char *groups) {
  sslctx ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx || !SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION) ||
      !SSL_CTX_set_max_proto_version(ctx.get(), TLS1_3_VERSION) ||
      !SSL_CTX_set1_groups_list(ctx.get(), groups) ||
      SSL_CTX_set_alpn_protos(ctx.get(), kAlpn, sizeof kAlpn - 1) != 0 ||
      !X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx.get()), root))
    return nullptr;
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  return ctx;
}

sslctx servercontext(X509 *cert, EVP_PKEY *key, int maxversion) {
  sslctx ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx || !SSL_CTX_set_max_proto_version(ctx.get(), maxversion) ||
      SSL_CTX_use_certificate(ctx.get(), cert) != 1 || SSL_CTX_use_PrivateKey(ctx.get(), key) != 1)
    return nullptr;
  SSL_CTX_set_alpn_select_cb(ctx.get(), selectalpn, nullptr);
  return ctx;
}

// Runs both ends of the handshake over a BIO pair until both are done or one fails.
bool handshake(SSL *client, SSL *server) {
  BIO *clientend = nullptr, *serverend = nullptr;
  if (!BIO_new_bio_pair(&clientend, 0, &serverend, 0)) return false;
  SSL_set_bio(client, clientend, clientend);
  SSL_set_bio(server, serverend, serverend);
  bool clientdone = false, serverdone = false;
  for (int round = 0; round < 50 && !(clientdone && serverdone); ++round) {
    if (!clientdone) {
      int rc = SSL_connect(client);
      if (rc == 1) clientdone = true;
      else if (SSL_get_error(client, rc) != SSL_ERROR_WANT_READ) return false;
    }
    if (!serverdone) {
      int rc = SSL_accept(server);
      if (rc == 1) serverdone = true;
      else if (SSL_get_error(server, rc) != SSL_ERROR_WANT_READ) return false;
    }
  }
  return clientdone && serverdone;
}

// One exporter output: 32 bytes for the key exchange's context (protocol 0, AEAD 15) and a
// direction (0 client to server, 1 server to client).
bytes exported(SSL *s, unsigned char direction) {
  const unsigned char context[] = {0x00, 0x00, 0x00, 0x0f, direction};
  bytes key(32);
  if (SSL_export_keying_material(s, key.data(), key.size(), kExporterLabel, std::strlen(kExporterLabel),
                                 context, sizeof context, 1) != 1)
    key.clear();
  return key;
}

enum class cakind { rsa, ec, untrusted };

struct tlscase {
  const char *name;
  cakind ca;             // the root that signed the server's certificate
  bool rsaserver;        // the server's key: RSA (PSS signatures) or ECDSA P-256
  const char *groups;    // the one group the client offers
  int servermax;         // the newest version the server speaks
  const char *host;      // the name the client asks for (the certificate is for nts.test)
  bool connects;
  long verify;           // the client's verification result
  int group;             // the group agreed on
};

TEST(Tls13, KeyExchangeClientHandshakes) {
  const tlscase cases[] = {
      {"RSA root, ECDSA server, X25519", cakind::rsa, false, "X25519", TLS1_3_VERSION, "nts.test", true,
       X509_V_OK, NID_X25519},
      {"ECDSA root, RSA server, P-256", cakind::ec, true, "P-256", TLS1_3_VERSION, "nts.test", true, X509_V_OK,
       NID_X9_62_prime256v1},
      {"another name", cakind::rsa, false, "X25519", TLS1_3_VERSION, "time.test", false,
       X509_V_ERR_HOSTNAME_MISMATCH, 0},
      {"a root the client does not trust", cakind::untrusted, false, "X25519", TLS1_3_VERSION, "nts.test", false,
       X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 0},
      {"a server that stops at TLS 1.2", cakind::rsa, false, "X25519", TLS1_2_VERSION, "nts.test", false,
       X509_V_OK, 0},
  };
  pkey rsa = rsakey(), ec = eckey(), other = eckey();
  ASSERT_TRUE(rsa && ec && other);
  x509 rsaroot = certificate("RSA root", rsa.get(), nullptr, nullptr, nullptr);
  x509 ecroot = certificate("ECDSA root", ec.get(), nullptr, nullptr, nullptr);
  x509 otherroot = certificate("RSA root", other.get(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(rsaroot && ecroot && otherroot);
  for (const tlscase &c : cases) {
    SCOPED_TRACE(c.name);
    X509 *root = c.ca == cakind::rsa ? rsaroot.get() : c.ca == cakind::ec ? ecroot.get() : otherroot.get();
    EVP_PKEY *rootkey = c.ca == cakind::rsa ? rsa.get() : c.ca == cakind::ec ? ec.get() : other.get();
    pkey serverkey = c.rsaserver ? rsakey() : eckey();
    x509 leaf = certificate("server", serverkey.get(), root, rootkey, "nts.test");
    ASSERT_TRUE(leaf);
    // The client trusts the RSA and the ECDSA root, never the other one.
    sslctx cctx = clientcontext(c.ca == cakind::ec ? ecroot.get() : rsaroot.get(), c.groups);
    sslctx sctx = servercontext(leaf.get(), serverkey.get(), c.servermax);
    ASSERT_TRUE(cctx && sctx);
    ssl client(SSL_new(cctx.get())), server(SSL_new(sctx.get()));
    ASSERT_TRUE(client && server);
    ASSERT_EQ(SSL_set_tlsext_host_name(client.get(), c.host), 1);
    ASSERT_EQ(SSL_set1_host(client.get(), c.host), 1);

    bool connected = handshake(client.get(), server.get());
    ERR_clear_error();
    EXPECT_EQ(connected, c.connects);
    EXPECT_EQ(SSL_get_verify_result(client.get()), c.verify)
        << X509_verify_cert_error_string(SSL_get_verify_result(client.get()));
    if (!connected || !c.connects) continue;

    EXPECT_EQ(SSL_version(client.get()), TLS1_3_VERSION);
    EXPECT_EQ(SSL_get_negotiated_group(client.get()), c.group);
    const unsigned char *alpn = nullptr;
    unsigned int alpnlen = 0;
    SSL_get0_alpn_selected(client.get(), &alpn, &alpnlen);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(alpn), alpnlen), "ntske/1");
    // Both ends derive the same two keys, and the two differ.
    bytes c2s = exported(client.get(), 0), s2c = exported(client.get(), 1);
    EXPECT_EQ(c2s.size(), 32u);
    EXPECT_EQ(c2s, exported(server.get(), 0));
    EXPECT_EQ(s2c, exported(server.get(), 1));
    EXPECT_NE(c2s, s2c);
    // Records pass both ways after the handshake.
    char buf[8] = {};
    EXPECT_EQ(SSL_write(client.get(), "ping", 4), 4);
    EXPECT_EQ(SSL_read(server.get(), buf, sizeof buf), 4);
    EXPECT_EQ(SSL_write(server.get(), "pong", 4), 4);
    EXPECT_EQ(SSL_read(client.get(), buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "pong");
  }
}

}  // namespace
