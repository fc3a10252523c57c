// Authenticated time below the exports: the server text, the key exchange's records, the
// NTP request and the judging of replies with keys the test holds, AES-SIV against RFC 5297's
// vectors, and whole exchanges against the run's chronyd.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "aessiv.h"
#include "fakeclock.h"
#include "nts.h"

namespace {

typedef std::vector<unsigned char> bytes;

// Turns pairs of hex digits into bytes and skips spaces between pairs. Each byte is read two
// characters at a time, so every digit needs its partner: "3a 3a 31" gives three bytes.
bytes hex(const char *text) {
  bytes out;
  for (const char *p = text; *p;) {
    if (*p == ' ') { ++p; continue; }
    out.push_back(static_cast<unsigned char>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
    p += 2;
  }
  return out;
}

// A header of four bytes and a body (filled in place: GCC 12 at -O3 warns wrongly about an
// insert after an initializer list).
bytes header4(unsigned a, unsigned b, const bytes &body) {
  // Both values are written big-endian in 16 bits, so bits above 0xFFFF are lost. header4(1, 2,
  // {9}) gives 00 01 00 02 09.
  bytes r(4 + body.size());
  r[0] = static_cast<unsigned char>(a >> 8);
  r[1] = static_cast<unsigned char>(a);
  r[2] = static_cast<unsigned char>(b >> 8);
  r[3] = static_cast<unsigned char>(b);
  std::copy(body.begin(), body.end(), r.begin() + 4);
  return r;
}

bytes record(int type, const bytes &body, bool critical = true) {
  // Key-exchange records put the critical flag in the top bit of the type and count only the body
  // in the length. record(5, three bytes, false) gives 00 05 00 03 and then the body.
  return header4((critical ? 0x8000u : 0u) | static_cast<unsigned>(type), static_cast<unsigned>(body.size()), body);
}

bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Nts, ServerTexts) {
  struct {
    const char *text;
    bool ok;
    const char *host;
    int port;
    bool bracketed;
  } cases[] = {
      {"nts://time.example", true, "time.example", 4460, false},
      {"NTS://time.example:4461", true, "time.example", 4461, false},
      {"nts://127.0.0.1:1", true, "127.0.0.1", 1, false},
      {"nts://[::1]", true, "::1", 4460, true},
      {"nts://[2001:db8::1]:65535", true, "2001:db8::1", 65535, true},
      {"nts://", false, "", 0, false},
      {"nts://:4460", false, "", 0, false},
      {"nts://host:", false, "", 0, false},
      {"nts://host:0", false, "", 0, false},
      {"nts://host:65536", false, "", 0, false},
      {"nts://host:123456", false, "", 0, false},
      {"nts://host:12a", false, "", 0, false},
      {"nts://host:+12", false, "", 0, false},
      {"nts://host/path", false, "", 0, false},
      {"nts://user@host", false, "", 0, false},
      {"nts://ho st", false, "", 0, false},
      {"nts://host:1:2", false, "", 0, false},
      {"nts://[]", false, "", 0, false},
      {"nts://[::1", false, "", 0, false},
      {"nts://[::1]x", false, "", 0, false},
      {"nts://[::1]:", false, "", 0, false},
      {"nts:/host", false, "", 0, false},
      {"ntp://host", false, "", 0, false},
  };
  // A failed parse leaves s unchecked. Otherwise the host, the port and whether the host was
  // bracketed are compared; the port is 4460 when the text names none.
  for (const auto &c : cases) {
    ntsserver s;
    EXPECT_EQ(ntsparseserver(c.text, &s), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_STREQ(s.host, c.host) << c.text;
    EXPECT_EQ(s.port, c.port) << c.text;
    EXPECT_EQ(s.bracketed, c.bracketed) << c.text;
  }
  // A host of 255 bytes is the most there is room for.
  ntsserver s;
  // 255 host bytes fit and 256 do not, with or without brackets, so the limit counts the host
  // alone.
  EXPECT_TRUE(ntsparseserver(("nts://" + std::string(255, 'h')).c_str(), &s));
  EXPECT_FALSE(ntsparseserver(("nts://" + std::string(256, 'h')).c_str(), &s));
  EXPECT_FALSE(ntsparseserver(("nts://[" + std::string(256, 'a') + "]").c_str(), &s));
  // Only the scheme decides which exchange a text gets.
  EXPECT_TRUE(ntsservertext("Nts://x"));
  EXPECT_FALSE(ntsservertext("nts:"));
  EXPECT_FALSE(ntsservertext("ntp.example:123"));
}

TEST(Nts, KeyExchangeRequest) {
  // The expected text is built with an explicit length of 16 because it holds NUL bytes. A
  // std::string made from the literal alone would stop at the first one.
  EXPECT_EQ(ntskerequest(), std::string("\x80\x01\x00\x02\x00\x00\x80\x04\x00\x02\x00\x0f\x80\x00\x00\x00", 16));
}

TEST(Nts, KeyExchangeRecords) {
  // Every accepted response here starts with agree: a type 1 record with body 00 00 and a type 4
  // record with body 00 0F. cookie is a non-critical 64-byte cookie, and end is an empty critical
  // type 0 record.
  const bytes agree = cat({record(1, {0, 0}), record(4, {0, 15})});
  const bytes cookie = record(5, bytes(64, 0xC0), false);
  const bytes end = record(0, {});
  struct {
    const char *what;
    bytes response;
    ntskestate state;
    const char *host;
    int port;
  } cases[] = {
      {"agreement, a cookie", cat({agree, cookie, end}), kNtsKeDone, "", 123},
      {"server and port named", cat({agree, cookie, record(6, hex("6e 74 70 2e 65 78")), record(7, {0x04, 0xD2}), end}),
       kNtsKeDone, "ntp.ex", 1234},
      {"an unknown non-critical record is skipped", cat({agree, record(0x1234, {1, 2, 3}, false), cookie, end}),
       kNtsKeDone, "", 123},
      {"a cookie of an odd size is not used, the next one is", cat({agree, record(5, {1, 2, 3}, false), cookie, end}),
       kNtsKeDone, "", 123},
      {"records after End of Message are not read", cat({agree, cookie, end, record(2, {0, 1})}), kNtsKeDone, "", 123},
      {"nothing yet", {}, kNtsKeMore, "", 123},
      {"inside a header", bytes(agree.begin(), agree.begin() + 3), kNtsKeMore, "", 123},
      {"inside a body", cat({agree, bytes(cookie.begin(), cookie.end() - 1)}), kNtsKeMore, "", 123},
      {"no End of Message yet", cat({agree, cookie}), kNtsKeMore, "", 123},
      {"an Error record", cat({record(1, {0, 0}), record(2, {0, 1}), end}), kNtsKeRefused, "", 0},
      {"a Warning record", cat({agree, record(3, {0, 0}), cookie, end}), kNtsKeRefused, "", 0},
      {"no cookie", cat({agree, end}), kNtsKeRefused, "", 0},
      {"only a cookie of an odd size", cat({agree, record(5, {1, 2, 3}, false), end}), kNtsKeRefused, "", 0},
      {"an unknown critical record", cat({agree, record(0x1234, {}), cookie, end}), kNtsKeRefused, "", 0},
      {"no protocol agreed", cat({record(1, {}), record(4, {0, 15}), cookie, end}), kNtsKeRefused, "", 0},
      {"another protocol", cat({record(1, {0, 1}), record(4, {0, 15}), cookie, end}), kNtsKeRefused, "", 0},
      {"two protocol records", cat({agree, record(1, {0, 0}), cookie, end}), kNtsKeRefused, "", 0},
      {"a protocol record not critical", cat({record(1, {0, 0}, false), record(4, {0, 15}), cookie, end}),
       kNtsKeRefused, "", 0},
      {"no AEAD", cat({record(1, {0, 0}), cookie, end}), kNtsKeRefused, "", 0},
      {"another AEAD", cat({record(1, {0, 0}), record(4, {0, 16}), cookie, end}), kNtsKeRefused, "", 0},
      {"End of Message with a body", cat({agree, cookie, record(0, {0})}), kNtsKeRefused, "", 0},
      {"a record of 60 KiB is skipped", cat({agree, record(0x1234, bytes(61440), false), cookie, end}), kNtsKeDone, "", 123},
      {"inside a large record", cat({agree, bytes({0x12, 0x34, 0xF0, 0x00}), bytes(100)}), kNtsKeMore, "", 123},
      {"a cookie over 1,024 bytes is not used", cat({agree, record(5, bytes(1028), false), cookie, end}), kNtsKeDone, "", 123},
      {"an IPv6 server", cat({agree, cookie, record(6, hex("3a 3a 31")), end}), kNtsKeDone, "::1", 123},
      {"an empty server name", cat({agree, cookie, record(6, {}), end}), kNtsKeRefused, "", 0},
      {"a server name with a space", cat({agree, cookie, record(6, hex("61 20 62")), end}), kNtsKeRefused, "", 0},
      {"a server name of 256 bytes", cat({agree, cookie, record(6, bytes(256, 'a')), end}), kNtsKeRefused, "", 0},
      {"two server records", cat({agree, cookie, record(6, hex("61")), record(6, hex("62")), end}), kNtsKeRefused, "", 0},
      {"port 0", cat({agree, cookie, record(7, {0, 0}), end}), kNtsKeRefused, "", 0},
      {"a port of three bytes", cat({agree, cookie, record(7, {0, 0, 123}), end}), kNtsKeRefused, "", 0},
  };
  // In the "inside a large record" case, the header declares a body of 0xF000 (61,440) bytes and
  // only 100 follow, so the parser has to wait for more instead of refusing.
  for (const auto &c : cases) {
    ntskeys keys;
    // Only finished exchanges are checked further. Each must hold exactly the one 64-byte cookie,
    // because odd-sized cookies, cookies over the limit and records after End of Message are left
    // out. The port is 123 when no port record came.
    EXPECT_EQ(ntskeresponse(c.response.data(), c.response.size(), &keys), c.state) << c.what;
    if (c.state != kNtsKeDone) continue;
    ASSERT_EQ(keys.cookies.size(), 1u) << c.what;
    EXPECT_EQ(keys.cookies[0], bytes(64, 0xC0)) << c.what;
    EXPECT_EQ(keys.ntphost, c.host) << c.what;
    EXPECT_EQ(keys.ntpport, c.port) << c.what;
  }
}

TEST(Nts, KeyExchangeKeepsEightCookies) {
  bytes response = cat({record(1, {0, 0}), record(4, {0, 15})});
  // Ten 64-byte cookies arrive, the i-th filled with i. The first eight are kept in arrival order
  // and the last two are dropped.
  for (int i = 0; i < 10; ++i) response = cat({response, record(5, bytes(64, static_cast<unsigned char>(i)), false)});
  response = cat({response, record(0, {})});
  ntskeys keys;
  ASSERT_EQ(ntskeresponse(response.data(), response.size(), &keys), kNtsKeDone);
  ASSERT_EQ(keys.cookies.size(), kNtsCookies);
  EXPECT_EQ(keys.cookies[0], bytes(64, 0));
  EXPECT_EQ(keys.cookies[7], bytes(64, 7));
}

// RFC 5297's examples: A.1 without a nonce, A.2 with two associated-data items and a nonce.
TEST(Nts, AesSivVectors) {
  struct {
    bytes key, plain, sealed;
    std::vector<bytes> ad;
  } cases[] = {
      {hex("fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"),
       hex("112233445566778899aabbccddee"),
       hex("85632d07c6e8f37f950acd320a2ecc9340c02b9690c4dc04daef7f6afe5c"),
       {hex("101112131415161718191a1b1c1d1e1f2021222324252627")}},
      {hex("7f7e7d7c7b7a79787776757473727170404142434445464748494a4b4c4d4e4f"),
       hex("7468697320697320736f6d6520706c61696e7465787420746f20656e6372797074207573696e67205349562d414553"),
       hex("7bdb6e3b432667eb06f4d14bff2fbd0fcb900f2fddbe404326601965c889bf17dba77ceb094fa663b7a3f748ba8af829"
           "ea64ad544a272e9c485b62a3fd5c0d"),
       {hex("00112233445566778899aabbccddeeffdeaddadadeaddadaffeeddccbbaa99887766554433221100"),
        hex("102030405060708090a0"), hex("09f911029d74e35bd84156c5635688c0")}},
  };
  for (const auto &c : cases) {
    std::vector<sivitem> ad;
    for (const bytes &a : c.ad) ad.push_back({a.data(), a.size()});
    // The sealed output is the kSivTagSize-byte synthetic IV followed by the ciphertext, so it is
    // the plain size plus the tag, and the tag comes first.
    bytes sealed(c.plain.size() + kSivTagSize);
    ASSERT_EQ(sivseal(c.key.data(), ad.data(), ad.size(), c.plain.data(), c.plain.size(), sealed.data()), 1);
    EXPECT_EQ(sealed, c.sealed);
    bytes plain(c.plain.size());
    EXPECT_EQ(sivopen(c.key.data(), ad.data(), ad.size(), sealed.data(), sealed.size(), plain.data()), 1);
    EXPECT_EQ(plain, c.plain);
    // Any changed bit of the sealed text or of the associated data fails.
    for (std::size_t i : {std::size_t(0), kSivTagSize, sealed.size() - 1}) {
      // Offsets 0, kSivTagSize and the last index hit the tag's first byte, the ciphertext's first
      // byte and the ciphertext's last byte.
      bytes bad = sealed;
      bad[i] ^= 1;
      EXPECT_EQ(sivopen(c.key.data(), ad.data(), ad.size(), bad.data(), bad.size(), plain.data()), 0) << i;
    }
    // S2V alone gives the same synthetic IV.
    unsigned char v[kSivTagSize];
    ASSERT_EQ(sivs2v(c.key.data(), ad.data(), ad.size(), c.plain.data(), c.plain.size(), v), 1);
    EXPECT_EQ(bytes(v, v + kSivTagSize), bytes(c.sealed.begin(), c.sealed.begin() + kSivTagSize));
    bytes first = c.ad[0];
    first[0] ^= 0x80;
    // ad[0] still points into c.ad[0], so it is pointed at the changed copy. That copy stays alive
    // through the open below, and the sealed text is the untouched one.
    ad[0].data = first.data();
    EXPECT_EQ(sivopen(c.key.data(), ad.data(), ad.size(), sealed.data(), sealed.size(), plain.data()), 0);
  }
}

// S2V against OpenSSL's own SIV for texts of every length around the block size (the two
// ways S2V finishes), and the empty text, which only S2V seals: its tag is S2V over the items
// and the empty string, it opens with the key, and any change fails.
TEST(Nts, AesSivEmptyText) {
  const bytes key = hex("7f7e7d7c7b7a79787776757473727170404142434445464748494a4b4c4d4e4f");
  const bytes a = hex("00112233445566778899aabbccddeeffdeaddadadeaddadaffeeddccbbaa99887766554433221100");
  const bytes nonce = hex("09f911029d74e35bd84156c5635688c0");
  const sivitem ad[] = {{a.data(), a.size()}, {nonce.data(), nonce.size()}};
  // The lengths 15, 16, 17, 31, 32 and 33 sit on both sides of one and two 16-byte blocks; 1 and
  // 100 sit away from the boundaries. Each text's bytes, i * 7 + n, differ from one length to the
  // next.
  for (std::size_t n : {1, 15, 16, 17, 31, 32, 33, 100}) {
    bytes text(n);
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<unsigned char>(i * 7 + n);
    bytes sealed(n + kSivTagSize);
    ASSERT_EQ(sivseal(key.data(), ad, 2, text.data(), n, sealed.data()), 1);
    unsigned char v[kSivTagSize];
    ASSERT_EQ(sivs2v(key.data(), ad, 2, text.data(), n, v), 1);
    EXPECT_EQ(bytes(v, v + kSivTagSize), bytes(sealed.begin(), sealed.begin() + kSivTagSize)) << n;
  }
  bytes tag(kSivTagSize);
  // With no plain text the output is the tag alone, kSivTagSize bytes, and a null text pointer
  // with length 0 is accepted.
  ASSERT_EQ(sivseal(key.data(), ad, 2, nullptr, 0, tag.data()), 1);
  unsigned char v[kSivTagSize];
  ASSERT_EQ(sivs2v(key.data(), ad, 2, nullptr, 0, v), 1);
  EXPECT_EQ(tag, bytes(v, v + kSivTagSize));
  // Opening an empty text writes nothing, so a null output buffer is passed.
  EXPECT_EQ(sivopen(key.data(), ad, 2, tag.data(), tag.size(), nullptr), 1);
  bytes bad = tag;
  bad[5] ^= 1;
  EXPECT_EQ(sivopen(key.data(), ad, 2, bad.data(), bad.size(), nullptr), 0);
  bytes otherkey = key;
  otherkey[0] ^= 1;
  EXPECT_EQ(sivopen(otherkey.data(), ad, 2, tag.data(), tag.size(), nullptr), 0);
  // Only the first half of the key is S2V's: the second (the cipher's) does not change the tag.
  otherkey = key;
  // Byte 31 is the last byte of the 32-byte key's second half. With an empty text the cipher never
  // runs, so changing that byte cannot break the open.
  otherkey[31] ^= 1;
  EXPECT_EQ(sivopen(otherkey.data(), ad, 2, tag.data(), tag.size(), nullptr), 1);
}

// The keys and secrets of one exchange, all known to the test.
struct testexchange {
  ntskeys keys;
  ntsrequestkeys r;
  sntpquery q;
  testexchange() {
    // c2s holds 0x00 upward and s2c holds 0x80 upward, so the keys differ byte for byte and a
    // reply sealed with the wrong direction's key fails. The 100-byte cookie makes the 104-byte
    // cookie and placeholder fields below.
    keys.cookies.assign(1, bytes(100, 0xC0));
    for (std::size_t i = 0; i < kNtsKeyBytes; ++i) {
      keys.c2s[i] = static_cast<unsigned char>(i);
      keys.s2c[i] = static_cast<unsigned char>(0x80 + i);
    }
    // r points at keys and at keys.cookies[0] inside this same object. A testexchange must
    // therefore not be copied, because a copy's r would still point at the original's members.
    r.keys = &keys;
    r.cookie = &keys.cookies[0];
    for (std::size_t i = 0; i < kNtsUniqueIdBytes; ++i) r.uniqueid[i] = static_cast<unsigned char>(0x40 + i);
    std::memset(r.nonce, 0x4E, sizeof r.nonce);
    // originate is the stamp the request carries in the last 8 bytes of its header.
    std::memcpy(q.originate, "\x9A\x01\x00\xFF\x10\x20\x30\x40", 8);
  }
};

bytes field(int type, const bytes &body) {
  // Unlike a record, an extension field counts its own 4-byte header in the length: a 32-byte
  // Unique Identifier body makes a 36-byte field whose length says 36.
  return header4(static_cast<unsigned>(type), static_cast<unsigned>(body.size() + 4), body);
}

// An authenticator field sealing plain over everything in packet so far, with key.
bytes authenticator(const bytes &packet, const unsigned char *key, const bytes &plain) {
  // The nonce is fixed at sixteen 0x33 bytes. The body holds the nonce length and the sealed
  // length, then the nonce and the sealed text, so sealing an empty plain text gives a field of 4
  // + 4 + 16 + 16 = 40 bytes.
  const bytes nonce(16, 0x33);
  const sivitem ad[] = {{packet.data(), packet.size()}, {nonce.data(), nonce.size()}};
  bytes sealed(kSivTagSize + plain.size());
  EXPECT_EQ(sivseal(key, ad, 2, plain.data(), plain.size(), sealed.data()), 1);
  return field(0x0404, header4(16, static_cast<unsigned>(sealed.size()), cat({nonce, sealed})));
}

TEST(Nts, Request) {
  testexchange t;
  bytes request;
  ASSERT_TRUE(ntsrequest(t.q, t.r, request));
  // Header: version 4, client, the random stamp as transmit; then the fields in order.
  ASSERT_EQ(request.size(), 48u + 36 + 104 + 40);
  EXPECT_EQ(bytes(request.begin(), request.begin() + 48),
            cat({{0x23}, bytes(39), bytes(t.q.originate, t.q.originate + 8)}));
  EXPECT_EQ(bytes(request.begin() + 48, request.begin() + 84), field(0x0104, bytes(t.r.uniqueid, t.r.uniqueid + 32)));
  EXPECT_EQ(bytes(request.begin() + 84, request.begin() + 188), field(0x0204, t.keys.cookies[0]));
  // The authenticator: the nonce and a tag alone (an empty sealed text), which opens with C2S only.
  EXPECT_EQ(bytes(request.begin() + 188, request.begin() + 196), hex("04 04 00 28 00 10 00 10"));
  ntsfields f;
  ASSERT_TRUE(ntsreadfields(request.data(), static_cast<long>(request.size()), &f));
  // authat is the authenticator's offset, 48 + 36 + 104. The bytes before it are the first
  // associated-data item.
  EXPECT_EQ(f.authat, 188);
  ASSERT_EQ(f.noncesize, 16u);
  EXPECT_EQ(bytes(f.nonce, f.nonce + 16), bytes(t.r.nonce, t.r.nonce + 16));
  ASSERT_EQ(f.sealedsize, 16u);
  const sivitem ad[] = {{request.data(), 188}, {f.nonce, 16}};
  EXPECT_EQ(sivopen(t.keys.c2s, ad, 2, f.sealed, f.sealedsize, nullptr), 1);
  // The same tag does not open with S2C, so the request is sealed with the client-to-server key
  // only.
  EXPECT_EQ(sivopen(t.keys.s2c, ad, 2, f.sealed, f.sealedsize, nullptr), 0);
  // Placeholders: as many as asked, each the cookie's size, before the authenticator.
  t.r.placeholders = 2;
  ASSERT_TRUE(ntsrequest(t.q, t.r, request));
  // Each placeholder field is 104 bytes, like the cookie field, which moves the authenticator from
  // 188 to 396.
  ASSERT_EQ(request.size(), 48u + 36 + 104 + 2 * 104 + 40);
  EXPECT_EQ(bytes(request.begin() + 188, request.begin() + 292), field(0x0304, bytes(100)));
  EXPECT_EQ(bytes(request.begin() + 292, request.begin() + 396), field(0x0304, bytes(100)));
  ASSERT_TRUE(ntsreadfields(request.data(), static_cast<long>(request.size()), &f));
  EXPECT_EQ(f.authat, 396);
  // A cookie too large for a packet is not sent.
  t.keys.cookies[0].assign(kNtsMaxCookie + 4, 1);
  EXPECT_FALSE(ntsrequest(t.q, t.r, request));
}

TEST(Nts, JudgingReplies) {
  testexchange t;
  // The header is zeroed except for its first two bytes and holds nothing tied to the request's
  // stamp, so the cases turn on the extension fields and the seal.
  bytes header(48);
  header[0] = 0x24;   // version 4, server
  header[1] = 2;
  const bytes uid = field(0x0104, bytes(t.r.uniqueid, t.r.uniqueid + 32));
  bytes otheruid = uid;
  otheruid[10] ^= 1;
  // The new cookie goes inside the sealed text; it is the plain text of every authenticator built
  // here.
  const bytes newcookie = field(0x0204, bytes(100, 0xC1));
  bytes nakheader = header;
  // The kiss-o'-death header changes the first two bytes and puts "NTSN" at offset 12. It is never
  // sealed, so only the Unique Identifier ties it to the request.
  nakheader[0] = 0xE4;
  nakheader[1] = 0;
  std::memcpy(nakheader.data() + 12, "NTSN", 4);

  // signed_ appends an authenticator that seals newcookie over everything in start with the given
  // key.
  auto signed_ = [&](const bytes &start, const unsigned char *key) { return cat({start, authenticator(start, key, newcookie)}); };
  bytes authentic = signed_(cat({header, uid}), t.keys.s2c);
  bytes flipped = authentic;
  // The sealed text is the tag followed by the cookie's ciphertext of the same size, so counting
  // back newcookie.size() + 16 from the end reaches the tag.
  flipped[authentic.size() - newcookie.size() - 16] ^= 1;   // the tag's first byte
  bytes headerchanged = authentic;
  headerchanged[40] ^= 1;   // the transmit time is covered too
  bytes shortfield = authentic;
  // A field whose length says 12, with 8 body bytes, is put in at offset 84, right after the
  // header and the Unique Identifier.
  shortfield.insert(shortfield.begin() + 84, {0x12, 0x34, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0});
  struct {
    const char *what;
    bytes reply;
    ntsverdict verdict;
  } cases[] = {
      {"sealed with S2C over header and Unique Identifier", authentic, kNtsAuthentic},
      {"an unknown field before the authenticator", signed_(cat({header, uid, field(0x7777, bytes(12))}), t.keys.s2c),
       kNtsAuthentic},
      {"sealed with C2S", signed_(cat({header, uid}), t.keys.c2s), kNtsIgnore},
      {"another Unique Identifier, well sealed", signed_(cat({header, otheruid}), t.keys.s2c), kNtsIgnore},
      {"no Unique Identifier", signed_(header, t.keys.s2c), kNtsIgnore},
      {"two Unique Identifiers", signed_(cat({header, uid, uid}), t.keys.s2c), kNtsIgnore},
      {"a byte of the tag flipped", flipped, kNtsIgnore},
      {"a byte of the header changed", headerchanged, kNtsIgnore},
      {"no authenticator", cat({header, uid}), kNtsIgnore},
      {"a field after the authenticator is not read", cat({authentic, field(0x7777, bytes(12))}), kNtsAuthentic},
      {"an empty sealed text", cat({header, uid, authenticator(cat({header, uid}), t.keys.s2c, {})}), kNtsAuthentic},
      {"a field shorter than 16 bytes", shortfield, kNtsIgnore},
      {"a stray byte after the authenticator is not read", cat({authentic, {0}}), kNtsAuthentic},
      {"the header alone", header, kNtsIgnore},
      {"a kiss-o'-death NTSN for this request", cat({nakheader, uid}), kNtsNak},
      {"a kiss-o'-death NTSN for another request", cat({nakheader, otheruid}), kNtsIgnore},
      {"a kiss-o'-death NTSN without Unique Identifier", nakheader, kNtsIgnore},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ntsjudge(t.r, c.reply.data(), static_cast<long>(c.reply.size())), c.verdict) << c.what;
  // The authenticated reply's new cookie comes out of its sealed text.
  std::vector<ntscookie> cookies;
  // Given a cookie vector, the judge also hands back the cookies found in the opened text; here
  // that is the one of 100 0xC1 bytes.
  ASSERT_EQ(ntsjudge(t.r, authentic.data(), static_cast<long>(authentic.size()), &cookies), kNtsAuthentic);
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0], bytes(100, 0xC1));
}

#ifndef TIMEWELL_SERVICE_DIR
#define TIMEWELL_SERVICE_DIR "."
#endif

// Reads the first line of a file under TIMEWELL_SERVICE_DIR, at most 15 characters, without its
// line end. A missing or empty file gives the empty text, which the server tests take as a reason
// to skip.
std::string servicefile(const char *path) {
  std::FILE *f = std::fopen((std::string(TIMEWELL_SERVICE_DIR "/") + path).c_str(), "r");
  if (!f) return "";
  char buf[16] = "";
  if (!std::fgets(buf, sizeof buf, f)) buf[0] = '\0';
  std::fclose(f);
  return std::string(buf, std::strcspn(buf, "\r\n"));
}

void trustroot(const std::string &file) {
#ifdef _WIN32
  // The variable is set for the whole process and stays set for the tests that follow; NtsChronyd
  // changes it to another root to see a refusal.
  SetEnvironmentVariableA("SSL_CERT_FILE", file.c_str());
#else
  setenv("SSL_CERT_FILE", file.c_str(), 1);
#endif
}

// Real chronyd serving authenticated time: Check and Set take its time (Set through the
// recording clock); the one without the time answers an authenticated reply that is refused
// at once, as a plain one is.
TEST(TimewellServers, NtsChronyd) {
  // synced and unsynced are the key-exchange ports of two chronyd instances, one that has the time
  // and one that does not.
  std::string synced = servicefile("chrony/ntsport"), unsynced = servicefile("chrony-unsynchronised/ntsport");
  if (synced.empty() || unsynced.empty()) GTEST_SKIP() << "needs the chronyd services of the test run";
  trustroot(TIMEWELL_SERVICE_DIR "/ntscerts/ca.pem");
  struct {
    std::string text;
    int setclock, result;
  } cases[] = {
      {"nts://localhost:" + synced, 0, 1},
      {"nts://127.0.0.1:" + synced, 1, 1},
      {"nts://localhost:" + unsynced, 0, 0},
      {"nts://localhost:" + unsynced, 1, 0},
  };
  for (const auto &c : cases) {
    // The recording clock is reset for each case, so its call count covers only this exchange.
    g_fakeclock = fakeclockstate();
    sntpquery q;
    ntsstate state;
    // Each exchange must end within 2.5 s, so a refusal has to come without waiting out a long
    // timeout.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ntsexchange(state, q, c.text.c_str(), c.setclock), c.result) << c.text << " set " << c.setclock;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500)) << c.text;
    // The clock is set exactly once, and only when the exchange succeeded and setclock asked for
    // it.
    EXPECT_EQ(g_fakeclock.calls, c.result && c.setclock ? 1 : 0) << c.text;
    if (c.result) {
      // The server's seconds and the local seconds may differ by at most 2, because the server
      // runs on this machine.
      EXPECT_LE(std::llabs(q.serversecs - q.localsecs), 2) << c.text;
    }
  }
  // Without the run's root the same server is not trusted.
  trustroot(TIMEWELL_SERVICE_DIR "/ntscerts/otherca.pem");
  sntpquery q;
  ntsstate state;
  // A fresh state makes this exchange begin with a key exchange, and the other root cannot verify
  // that server.
  EXPECT_EQ(ntsexchange(state, q, cases[0].text.c_str(), 0), 0);
}

// One key exchange, then cookies: a hundred Checks in one state ask the key-exchange server
// once, and each authenticated reply keeps the jar full.
TEST(TimewellServers, NtsCookies) {
  std::string synced = servicefile("chrony/ntsport");
  if (synced.empty()) GTEST_SKIP() << "needs the chronyd services of the test run";
  trustroot(TIMEWELL_SERVICE_DIR "/ntscerts/ca.pem");
  // One state is kept across all hundred Checks, so the cookies from each authenticated reply feed
  // the next request.
  ntsstate state;
  const std::string text = "nts://localhost:" + synced;
  for (int i = 0; i < 100; ++i) {
    sntpquery q;
    ASSERT_EQ(ntsexchange(state, q, text.c_str(), 0), 1) << i;
  }
  // keyexchanges counts the key exchanges made with this state.
  EXPECT_EQ(state.keyexchanges, 1);
}

}  // namespace
