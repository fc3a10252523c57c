// The time plug-in below the exports: server texts, reply handling, the exchange against a
// scripted server on loopback, and the result lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "calendar.h"
#include "fakeclock.h"
#include "fakerandom.h"
#include "saori.h"
#include "sntp.h"
#include "timewell.h"
#include "udp.h"
#include "udpresponder.h"

namespace {

const std::uint32_t kUnixEpochOn1900 = 2208988800u;

// A 48-byte reply (or as many bytes as asked) with the given transmit timestamp, from a server
// that has the time unless the header bytes say otherwise: byte 0 is leap << 6 | version << 3
// | mode (0x1C: leap 0, version 3, server), byte 1 the stratum.
std::string sntppacket(std::uint32_t seconds, std::uint32_t fraction = 0, std::size_t size = 48,
                       unsigned char byte0 = 0x1C, unsigned char stratum = 2) {
  std::string p(size < 48 ? 48 : size, '\0');
  p[0] = static_cast<char>(byte0);
  p[1] = static_cast<char>(stratum);
  for (int i = 0; i < 4; ++i) {
    p[40 + i] = static_cast<char>(seconds >> (24 - 8 * i));
    p[44 + i] = static_cast<char>(fraction >> (24 - 8 * i));
  }
  p.resize(size);
  return p;
}

std::int64_t localsecs(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

// The result lines that timewellresult gives for a finished exchange.
std::string resultlines(int ok, const sntpquery &q) {
  saorireply r;
  timewellresult(ok, q, r);
  return r.lines();
}

bool sandboxed() { return std::getenv("ONDREL_SANDBOX") != nullptr; }

// The local time zone set to a POSIX TZ text for the life of the object (one test), then put
// back. Both C libraries read TZ: glibc and the Windows C run-time (msvcrt, Wine's too).
class zonefixed {
 public:
  explicit zonefixed(const char *tz) {
    const char *old = std::getenv("TZ");
    m_had = old != nullptr;
    if (old) m_old = old;
    settz(tz);
  }
  ~zonefixed() { settz(m_had ? m_old.c_str() : nullptr); }

 private:
  static void settz(const char *tz) {
#ifdef _WIN32
    _putenv((std::string("TZ=") + (tz ? tz : "")).c_str());
    _tzset();
#else
    if (tz) setenv("TZ", tz, 1); else unsetenv("TZ");
    tzset();
#endif
  }
  bool m_had;
  std::string m_old;
};

// The eight big-endian bytes of a 64-bit value, as the request carries the random stamp.
std::string stampbytes(std::uint64_t v) {
  std::string b(8, '\0');
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (56 - 8 * i));
  return b;
}

TEST(Timewell, ParseServerTable) {
  struct {
    std::string text;
    int port;
    const char *host;
  } cases[] = {
      {"ntp.example", 123, "ntp.example"},
      {"ntp.example:", 0, "ntp.example"},
      {"ntp.example:-1", -1, "ntp.example"},     // used as 65535
      {"ntp.example:70000", 70000, "ntp.example"}, // used modulo 65536
      {"ntp.example:12:34", 12, "ntp.example"},
      {"h: 42", 42, "h"},
      {"h:abc", 0, "h"},
      {"h:12345678", 1234567, "h"},              // only 7 port characters are read
      {":5", 5, ""},
      {std::string(300, 'x'), 123, nullptr},     // cut to 255 bytes, never overflows
      {"[::1]", 123, "::1"},                      // IPv6 in brackets: its colons stay
      {"[2001:db8::1]:4123", 4123, "2001:db8::1"},
      {"[fe80::1%lo]:123", 123, "fe80::1%lo"},
      {"[::1]:", 0, "::1"},                       // parsed, but not usable (below)
      {"[::1", 123, "::1"},
      {"[" + std::string(300, 'a'), 123, nullptr},
  };
  for (const auto &c : cases) {
    char host[kMaxHostName + 1 + 16];
    std::memset(host, '#', sizeof host);
    EXPECT_EQ(parseserver(c.text.c_str(), host), c.port) << c.text;
    if (c.host) {
      EXPECT_STREQ(host, c.host) << c.text;
    } else {
      EXPECT_EQ(std::strlen(host), static_cast<std::size_t>(kMaxHostName));
    }
    EXPECT_EQ(host[kMaxHostName + 1], '#') << "wrote past the host buffer";
  }
  char untouched[8] = "same";
  EXPECT_EQ(parseserver("", untouched), -1);
  EXPECT_STREQ(untouched, "same");
}

TEST(Timewell, UsableServerTexts) {
  EXPECT_FALSE(servertextusable(""));
  EXPECT_TRUE(servertextusable(std::string(255, 'a').c_str()));
  EXPECT_FALSE(servertextusable(std::string(256, 'a').c_str()));
  EXPECT_TRUE(servertextusable("h:1234567"));
  EXPECT_FALSE(servertextusable("h:12345678"));
  EXPECT_TRUE(servertextusable("h:"));
  for (const char *text : {"[::1]", "[::1]:123", "[::1]:1", "[2001:db8::1]:65535", "[fe80::1%lo]:00123"})
    EXPECT_TRUE(servertextusable(text)) << text;
  // Malformed brackets, and ports that a bracketed text cannot carry.
  for (const char *text : {"[::1", "[]", "[]:123", "[::1]x", "[::1]:", "[::1]123", "[::1]:0",
                           "[::1]:65536", "[::1]:123456", "[::1]:12a", "[::1]:+123", "[::1]: 123",
                           "[::1]:-1", "[::1]]"})
    EXPECT_FALSE(servertextusable(text)) << text;
}

TEST(Timewell, ReplyTable) {
  struct {
    const char *what;
    std::uint32_t seconds, fraction;
    int setclock, clockresult;
    long length;
    int result;
    std::int64_t serversecs;
    int clockcalls, millis;
  } cases[] = {
      {"no transmit time at all", 0, 0, 1, 1, 48, 0, 0, 0, 0},
      {"zero seconds, a fraction: 2036-02-07 06:28:16", 0, 1, 0, 1, 48, 1, 2085978496, 0, 0},
      {"first second of 1970", kUnixEpochOn1900, 0, 0, 1, 48, 1, 0, 0, 0},
      {"last second before 1970", kUnixEpochOn1900 - 1, 0, 1, 1, 48, 0, -1, 0, 0},
      {"first second of the first era, 1968", 0x80000000u, 0, 1, 1, 48, 0, -61505152, 0, 0},
      {"2038-01-19 03:14:08", 61505152u, 0, 1, 1, 48, 1, 2147483648LL, 1, 0},
      {"2104-02-26 09:42:23, the last second of the second era", 0x7FFFFFFFu, 0, 1, 1, 48, 1, 4233462143LL, 1, 0},
      {"last second of the first era", 0xFFFFFFFFu, 0, 0, 1, 48, 1, 2085978495, 0, 0},
      {"check never sets the clock", kUnixEpochOn1900 + 1176372430u, 0, 0, 1, 48, 1, 1176372430, 0, 0},
      {"half a second", kUnixEpochOn1900 + 1176372430u, 0x80000000u, 1, 1, 48, 1, 1176372430, 1, 500},
      {"largest fraction", kUnixEpochOn1900 + 1176372430u, 0xFFFFFFFFu, 1, 1, 48, 1, 1176372430, 1, 999},
      {"clock refused", kUnixEpochOn1900 + 1176372430u, 0, 1, 0, 48, 0, 1176372430, 1, 0},
      {"short reply", kUnixEpochOn1900 + 1176372430u, 0, 1, 1, 47, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    g_fakeclock = fakeclockstate();
    g_fakeclock.result = c.clockresult;
    sntpquery q;
    q.setclock = c.setclock;
    std::string p = sntppacket(c.seconds, c.fraction);
    EXPECT_EQ(sntpreply(q, reinterpret_cast<const unsigned char *>(p.data()), c.length, 1234), c.result) << c.what;
    if (c.length >= 48 && (c.seconds || c.fraction)) {
      EXPECT_EQ(q.serversecs, c.serversecs) << c.what;
    }
    EXPECT_EQ(g_fakeclock.calls, c.clockcalls) << c.what;
    if (c.clockcalls) {
      EXPECT_EQ(g_fakeclock.last.milliseconds, c.millis) << c.what;
      localclock want;
      ASSERT_TRUE(localcalendar(c.serversecs, &want)) << c.what;
      EXPECT_EQ(g_fakeclock.last.year, want.year) << c.what;
      EXPECT_EQ(g_fakeclock.last.month, want.month) << c.what;
      EXPECT_EQ(g_fakeclock.last.day, want.day) << c.what;
      EXPECT_EQ(g_fakeclock.last.hour * 3600 + g_fakeclock.last.minute * 60 + g_fakeclock.last.second,
                want.hour * 3600 + want.minute * 60 + want.second) << c.what;
    }
  }
}

// The breakdown of 64-bit seconds, on every build the same: with the local zone fixed to
// Japan's (UTC+9, no daylight saving), times past 2038-01-19 03:14:07 UTC come out right, in
// the answer's own form. On Windows this is the C run-time's 64-bit breakdown, which the
// 32-bit build's plain localtime() is not.
TEST(Timewell, AnswerPast2038) {
  zonefixed japan("JST-9");
  struct {
    std::int64_t server, local;
    const char *lines;
  } cases[] = {
      {2147483647, 2147483648LL,
       "Result: OK\r\nValue0: 2038,01,19,12,14,07\r\nValue1: 2038,01,19,12,14,08\r\nValue2: 1\r\n"},
      {4233462143LL, 2222164800LL,   // a server in 2104, a local clock in 2040
       "Result: OK\r\nValue0: 2104,02,26,18,42,23\r\nValue1: 2040,06,01,21,00,00\r\nValue2: 2011297343\r\n"},
      {4233462143LL, 0,              // more than 2^31 seconds apart
       "Result: OK\r\nValue0: 2104,02,26,18,42,23\r\nValue1: 1970,01,01,09,00,00\r\nValue2: 4233462143\r\n"},
      {1176340630, 1176340627,       // an answer of before, unchanged
       "Result: OK\r\nValue0: 2007,04,12,10,17,10\r\nValue1: 2007,04,12,10,17,07\r\nValue2: 3\r\n"},
  };
  for (const auto &c : cases) {
    sntpquery q;
    q.serversecs = c.server;
    q.localsecs = c.local;
    EXPECT_EQ(resultlines(1, q), c.lines) << c.server << " " << c.local;
  }
  // The clock is set from the same breakdown: 2038-01-19 03:14:08 UTC is 12:14:08 in Japan.
  g_fakeclock = fakeclockstate();
  sntpquery q;
  q.setclock = 1;
  std::string p = sntppacket(61505152u, 0x80000000u);
  EXPECT_EQ(sntpreply(q, reinterpret_cast<const unsigned char *>(p.data()), 48, 2147483648LL), 1);
  EXPECT_EQ(g_fakeclock.calls, 1);
  const localclock &t = g_fakeclock.last;
  EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds}),
            std::vector<int>({2038, 1, 19, 12, 14, 8, 500}));
}

TEST(Timewell, RequestAndMatchingReply) {
  sntpquery q;
  const std::string stamp("\x9A\x01\x00\xFF\x10\x20\x30\x40", 8);
  std::memcpy(q.originate, stamp.data(), 8);
  unsigned char request[kSntpPacketSize];
  std::memset(request, 0xEE, sizeof request);
  sntprequest(q, request);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(request), 48), "\x0B" + std::string(39, '\0') + stamp);

  // Only the originate field decides, all eight bytes of it, and it must be there in full. The
  // reply's own transmit stamp holds the request's value too, so that reading it would show.
  std::string lastflipped = stamp;
  lastflipped[7] ^= 1;
  struct {
    const char *what;
    std::string originate;
    long length;
    bool answers;
  } cases[] = {
      {"echoed", stamp, 48, true},
      {"echoed, datagram ends after it", stamp, 32, true},
      {"datagram ends inside it", stamp, 31, false},
      {"first byte differs", "\x1A" + stamp.substr(1), 48, false},
      {"last bit differs", lastflipped, 48, false},
      {"not echoed", std::string(8, '\0'), 48, false},
  };
  for (const auto &c : cases) {
    std::string reply = sntppacket(0x9A0100FFu, 0x10203040u);
    reply.replace(24, 8, c.originate);
    EXPECT_EQ(sntpanswers(q, reinterpret_cast<const unsigned char *>(reply.data()), c.length), c.answers) << c.what;
  }
}

TEST(Timewell, ExchangeWithScriptedServer) {
  // The responder echoes the request's stamp into every answer of 32 bytes or more; its
  // forgeries would give the year 2036. A case that takes no reply waits out the 3 s; one that
  // takes a reply, good or refused, ends at once.
  const unsigned char kNtpdKissOfDeath = 3 << 6 | 1 << 3 | 4;   // leap 3, the request's version 1
  struct {
    const char *what;
    udpresponder::mode mode;
    long size;   // bytes of the reply; -1: none
    unsigned char byte0, stratum;
    bool zerotime;   // transmit timestamp all zero
    int result;
    bool waitsout;
  } cases[] = {
      {"good reply", udpresponder::reply, 48, 0x1C, 2, false, 1, false},
      {"version 1, stratum 1, as servers answer a version-1 request", udpresponder::reply, 48, 0x0C, 1, false, 1, false},
      {"leap 2, version 4, stratum 15", udpresponder::reply, 48, 0xA4, 15, false, 1, false},
      {"leap 3: not synchronised", udpresponder::reply, 48, 0xDC, 2, false, 0, false},
      {"stratum 0: no source", udpresponder::reply, 48, 0x1C, 0, false, 0, false},
      {"stratum 16", udpresponder::reply, 48, 0x1C, 16, false, 0, false},
      {"stratum 255", udpresponder::reply, 48, 0x1C, 255, false, 0, false},
      {"mode 3: a client", udpresponder::reply, 48, 0x1B, 2, false, 0, false},
      {"mode 5: broadcast", udpresponder::reply, 48, 0x1D, 2, false, 0, false},
      {"mode 0", udpresponder::reply, 48, 0x18, 2, false, 0, false},
      {"transmit timestamp zero", udpresponder::reply, 48, 0x1C, 2, true, 0, false},
      {"leap 3, stratum 0, server clock: chronyd without a source", udpresponder::reply, 48, 0xDC, 0, false, 0, false},
      {"ntpd's kiss-o'-death: RATE, the request's stamp as originate, receive and transmit",
       udpresponder::copiedstamps, 48, kNtpdKissOfDeath, 0, false, 0, false},
      {"only a reply from another port: ignored", udpresponder::spoofed, 48, 0x1C, 2, false, 0, true},
      {"another port first, then the server", udpresponder::spoofedfirst, 48, 0x1C, 2, false, 1, false},
      {"only a forgery from the server's port: ignored", udpresponder::forged, 48, 0x1C, 2, false, 0, true},
      {"a forgery from the server's port first, then the server", udpresponder::forgedfirst, 48, 0x1C, 2, false, 1, false},
      {"empty datagram: no originate, ignored", udpresponder::reply, 0, 0x1C, 2, false, 0, true},
      {"47 bytes", udpresponder::reply, 47, 0x1C, 2, false, 0, false},
      // The server's own reply is judged by its first 48 bytes, whatever follows them
      // (extension fields, a MAC).
      {"68 bytes: a 20-byte MAC after the header", udpresponder::reply, 68, 0x1C, 2, false, 1, false},
      {"1500 bytes", udpresponder::reply, 1500, 0x1C, 2, false, 1, false},
      {"no reply within 3 s", udpresponder::silent, -1, 0x1C, 2, false, 0, true},
  };
  for (const auto &c : cases) {
    g_fakeclock = fakeclockstate();
    g_fakerandom.calls = 0;
    std::uint32_t now1900 = static_cast<std::uint32_t>(std::time(nullptr)) + kUnixEpochOn1900;
    std::string answer = c.size < 0 ? std::string()
                                    : sntppacket(c.zerotime ? 0 : now1900, c.zerotime ? 0 : 0x80000000u,
                                                 static_cast<std::size_t>(c.size), c.byte0, c.stratum);
    if (c.mode == udpresponder::copiedstamps) answer.replace(12, 4, "RATE");
    udpresponder server(c.mode, answer);
    sntpquery q;
    std::string text = "127.0.0.1:" + std::to_string(server.port());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sntpexchange(q, text.c_str(), 1), c.result) << c.what;
    auto waited = std::chrono::steady_clock::now() - start;
    std::string request = server.request();
    ASSERT_EQ(request.size(), 48u) << c.what;
    EXPECT_EQ(server.requestport(), kSntpLocalPort) << c.what;
    EXPECT_EQ(g_fakerandom.calls, 1) << c.what;
    EXPECT_EQ(request, "\x0B" + std::string(39, '\0') + stampbytes(g_fakerandom.last)) << c.what;
    EXPECT_EQ(g_fakeclock.calls, c.result) << c.what;
    if (c.waitsout) {
      EXPECT_GE(waited, std::chrono::milliseconds(2500)) << c.what << ": gave up before the 3 s";
    } else {
      EXPECT_LT(waited, std::chrono::milliseconds(2500)) << c.what << ": waited for another reply";
    }
    if (c.result) {
      EXPECT_EQ(q.serversecs, static_cast<std::int64_t>(now1900) - kUnixEpochOn1900) << c.what;
      EXPECT_LE(std::llabs(q.localsecs - q.serversecs), 1) << c.what;
      EXPECT_EQ(g_fakeclock.last.milliseconds, 500) << c.what;
    }
  }
}

// Datagrams of any size from another sender during an exchange are ignored, as 48-byte ones
// are: none of them can end the wait or make the receive fail, and the server's reply after
// them is taken.
TEST(Timewell, LargeDatagramsFromOthersAreIgnored) {
  for (std::size_t size : {49, 512, 1500, 65507}) {
    for (udpresponder::mode mode : {udpresponder::spoofedfirst, udpresponder::forgedfirst}) {
      g_fakeclock = fakeclockstate();
      std::uint32_t now1900 = static_cast<std::uint32_t>(std::time(nullptr)) + kUnixEpochOn1900;
      udpresponder server(mode, sntppacket(now1900, 0x80000000u), 6, "127.0.0.1", size);
      sntpquery q;
      std::string text = "127.0.0.1:" + std::to_string(server.port());
      EXPECT_EQ(sntpexchange(q, text.c_str(), 0), 1) << size << " bytes, mode " << mode;
      EXPECT_EQ(q.serversecs, static_cast<std::int64_t>(now1900) - kUnixEpochOn1900) << size;
      EXPECT_EQ(server.request().size(), 48u);
    }
  }
}

// The same exchange with an IPv6 server: a bracketed address, the request from local port 1024
// of IPv6, and the reply checks unchanged.
TEST(Timewell, ExchangeOverIPv6) {
  struct {
    const char *what;
    udpresponder::mode mode;
    unsigned char stratum;
    int result;
  } cases[] = {
      {"good reply", udpresponder::reply, 2, 1},
      {"stratum 0", udpresponder::reply, 0, 0},
      {"only a reply from another port: ignored", udpresponder::spoofed, 2, 0},
      {"another port first, then the server", udpresponder::spoofedfirst, 2, 1},
  };
  for (const auto &c : cases) {
    g_fakeclock = fakeclockstate();
    std::uint32_t now1900 = static_cast<std::uint32_t>(std::time(nullptr)) + kUnixEpochOn1900;
    udpresponder server(c.mode, sntppacket(now1900, 0, 48, 0x1C, c.stratum), 6, "::1");
    if (!server.ok()) GTEST_SKIP() << "no IPv6 loopback here";
    sntpquery q;
    std::string text = "[::1]:" + std::to_string(server.port());
    EXPECT_EQ(sntpexchange(q, text.c_str(), 1), c.result) << c.what;
    EXPECT_EQ(server.request().size(), 48u) << c.what;
    EXPECT_EQ(server.requestport(), kSntpLocalPort) << c.what;
    EXPECT_EQ(g_fakeclock.calls, c.result) << c.what;
    if (c.result) {
      EXPECT_EQ(q.serversecs, static_cast<std::int64_t>(now1900) - kUnixEpochOn1900) << c.what;
    }
  }
}

TEST(Timewell, NoRandomBytesSendsNothing) {
  udpresponder server(udpresponder::reply, sntppacket(0), 1);
  g_fakeclock = fakeclockstate();
  g_fakerandom.fail = true;
  sntpquery q;
  std::string text = "127.0.0.1:" + std::to_string(server.port());
  int result = sntpexchange(q, text.c_str(), 1);
  g_fakerandom.fail = false;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(server.request(), "");
  EXPECT_EQ(g_fakeclock.calls, 0);
}

TEST(Timewell, RefusedServerTextsSendNothing) {
  udpresponder server(udpresponder::reply, sntppacket(0), 1);
  // Each text would otherwise reach the server: the cut port "0000" + port converts to it.
  std::string port = std::to_string(server.port());
  for (std::string text : {std::string(), "127.0.0.1:000" + port, std::string(250, '/') + "127.0.0.1:" + port}) {
    sntpquery q;
    EXPECT_EQ(sntpexchange(q, text.c_str(), 0), 0) << text;
  }
  EXPECT_EQ(server.request(), "");
}

// Malformed brackets, and bracketed texts that are no IPv6 address (never looked up as names),
// are refused before anything is sent, also to a server that listens on both families.
TEST(Timewell, MalformedIPv6TextsSendNothing) {
  udpresponder server6(udpresponder::reply, sntppacket(0), 1, "::1");
  if (!server6.ok()) GTEST_SKIP() << "no IPv6 loopback here";
  udpresponder server4(udpresponder::reply, sntppacket(0), 1);
  std::string port6 = std::to_string(server6.port()), port4 = std::to_string(server4.port());
  for (std::string text : {std::string("[::1"), std::string("[]"), std::string("[::1]x"), std::string("[::1]:"),
                           "[::1:" + port6, "[]:" + port6, "[::1]" + port6, "[::1]:" + port6 + "x",
                           "[::1]:0" + port6, "[::1]:" + port6 + ":" + port6, "[::1]]:" + port6,
                           "[127.0.0.1]:" + port4, "[localhost]:" + port6, "[localhost]:" + port4,
                           "::1:" + port6}) {
    sntpquery q;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sntpexchange(q, text.c_str(), 0), 0) << text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500)) << text;
  }
  EXPECT_EQ(server6.request(), "");
  EXPECT_EQ(server4.request(), "");
}

// Local port 1024 of IPv4 and of IPv6 are two ports: a socket that holds one does not stop an
// exchange over the other, and does stop one over its own.
TEST(Timewell, LocalPortOfEachFamily) {
  for (int blocked : {4, 6}) {
    udpsocket blocker = udpopen(blocked);
    if (blocker == kNoSocket && blocked == 6) GTEST_SKIP() << "no IPv6 here";
    ASSERT_NE(blocker, kNoSocket);
    ASSERT_EQ(udpbind(blocker, blocked, kSntpLocalPort), 1) << blocked;
    for (int family : {4, 6}) {
      std::uint32_t now1900 = static_cast<std::uint32_t>(std::time(nullptr)) + kUnixEpochOn1900;
      udpresponder server(udpresponder::reply, sntppacket(now1900), 1, family == 6 ? "::1" : "127.0.0.1");
      if (!server.ok()) GTEST_SKIP() << "no IPv6 loopback here";
      sntpquery q;
      std::string text = (family == 6 ? "[::1]:" : "127.0.0.1:") + std::to_string(server.port());
      bool free = family != blocked;
      EXPECT_EQ(sntpexchange(q, text.c_str(), 0), free ? 1 : 0) << "IPv" << blocked << " port held, IPv" << family;
      EXPECT_EQ(server.request().size(), free ? 48u : 0u) << "IPv" << blocked << " port held, IPv" << family;
    }
    udpclose(blocker);
  }
}

TEST(Timewell, UnknownHostFails) {
  if (!sandboxed()) GTEST_SKIP() << "name lookups run only inside tests/sandbox";
  sntpquery q;
  EXPECT_EQ(sntpexchange(q, "time.invalid", 0), 0);
}

TEST(Timewell, ResultLines) {
  sntpquery q;
  q.serversecs = localsecs(2007, 4, 12, 10, 17, 10);
  q.localsecs = localsecs(2007, 4, 12, 10, 17, 7);
  std::string lines = resultlines(1, q);
  EXPECT_EQ(lines, "Result: OK\r\nValue0: 2007,04,12,10,17,10\r\nValue1: 2007,04,12,10,17,07\r\nValue2: 3\r\n");
  EXPECT_EQ(std::string("SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\n").size() + lines.size() + 2, 121u);

  // Ahead or behind by five seconds: the same unsigned distance.
  for (int delta : {5, -5}) {
    q.localsecs = q.serversecs + delta;
    EXPECT_NE(resultlines(1, q).find("Value2: 5\r\n"), std::string::npos) << delta;
  }
  EXPECT_EQ(resultlines(0, q), "Result: NG\r\n");
}

TEST(Timewell, CommandNamesAreExact) {
  saorireply r;
  EXPECT_FALSE(timewelldispatch(nullptr, "check", "x", r));
  EXPECT_FALSE(timewelldispatch(nullptr, "SET", "x", r));
  EXPECT_FALSE(timewelldispatch(nullptr, "Check ", "x", r));
}

TEST(Timewell, EmptyServerTextIsNG) {
  saorireply r;
  ASSERT_TRUE(timewelldispatch(nullptr, "Check", "", r));
  EXPECT_EQ(r.status, saoristatus::ok);
  // Without a connection the answer is ERR_CONNECT; with one, the empty text is refused.
  EXPECT_TRUE(r.lines() == "Result: NG\r\n" || r.lines() == "Result: ERR_CONNECT\r\n") << r.lines();
}

// Names through a hosts file of the test's own (tests/timewell/ownhosts runs the program with
// it in place of /etc/hosts and sets ONDREL_OWN_HOSTS), so that no name reaches a resolver: a
// name with addresses of both families is asked over IPv4, a name with only an IPv6 address
// over IPv6, from local port 1024 of each. That address is the sandbox's own fd00::123 (on its
// loopback): the C library reads a hosts line of ::1 as 127.0.0.1 for IPv4 too.
TEST(TimewellNames, IPv4FirstThenIPv6) {
  if (!std::getenv("ONDREL_OWN_HOSTS")) GTEST_SKIP() << "runs under tests/timewell/ownhosts";
  struct {
    const char *name, *listen;   // the other family's address of a name has nothing on the port
    int family;
  } cases[] = {
      {"both.ondrel.test", "127.0.0.1", 4},
      {"v6only.ondrel.test", "fd00::123", 6},
  };
  for (const auto &c : cases) {
    g_fakeclock = fakeclockstate();
    std::uint32_t now1900 = static_cast<std::uint32_t>(std::time(nullptr)) + kUnixEpochOn1900;
    udpresponder server(udpresponder::reply, sntppacket(now1900), 6, c.listen);
    if (!server.ok()) GTEST_SKIP() << c.listen << " is not an address here (tests/sandbox gives it)";
    sntpquery q;
    std::string text = c.name + (":" + std::to_string(server.port()));
    EXPECT_EQ(sntpexchange(q, text.c_str(), 0), 1) << c.name;
    EXPECT_EQ(server.request().size(), 48u) << c.name;
    EXPECT_EQ(server.requestport(), kSntpLocalPort) << c.name;
    EXPECT_EQ(q.server.family, c.family) << c.name;
  }
}

// The port file of a chronyd that the test run started (tests/services/chronyd), or "".
std::string serviceport(const char *service) {
  std::FILE *f = std::fopen((std::string(TIMEWELL_SERVICE_DIR "/") + service + "/port").c_str(), "r");
  if (!f) return "";
  char buf[16] = "";
  if (!std::fgets(buf, sizeof buf, f)) buf[0] = '\0';
  std::fclose(f);
  return std::string(buf, std::strcspn(buf, "\r\n"));
}

// Real chronyd: with "local stratum 8" it has the time; started without a "local" line or a
// source it answers at once with leap 3 and stratum 0 and its own clock, which is no time:
// Check and Set give NG and the clock is never set.
TEST(TimewellServers, ChronydWithAndWithoutTime) {
  std::string synced = serviceport("chrony"), unsynced = serviceport("chrony-unsynchronised");
  if (synced.empty() || unsynced.empty()) GTEST_SKIP() << "needs the chronyd services of the test run";
  struct {
    std::string port;
    int setclock, result;
  } cases[] = {{synced, 0, 1}, {synced, 1, 1}, {unsynced, 0, 0}, {unsynced, 1, 0}};
  for (const auto &c : cases) {
    g_fakeclock = fakeclockstate();
    sntpquery q;
    std::string text = "127.0.0.1:" + c.port;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sntpexchange(q, text.c_str(), c.setclock), c.result) << text << " set " << c.setclock;
    // It answered: a refusal of what the server sent, not a wait for a reply that never came.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500)) << text;
    EXPECT_EQ(g_fakeclock.calls, c.result && c.setclock ? 1 : 0) << text << " set " << c.setclock;
  }
}

}  // namespace
