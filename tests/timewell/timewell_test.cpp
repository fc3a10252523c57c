// The time plug-in below the exports: server texts, reply handling, the exchange against a
// scripted server on loopback, and the result lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "fakeclock.h"
#include "fakerandom.h"
#include "saori.h"
#include "sntp.h"
#include "timewell.h"
#include "udp.h"
#include "udpresponder.h"

namespace {

const std::uint32_t kUnixEpochOn1900 = 2208988800u;

// A 48-byte reply (or as many bytes as asked) with the given transmit timestamp.
std::string sntppacket(std::uint32_t seconds, std::uint32_t fraction = 0, std::size_t size = 48) {
  std::string p(size < 48 ? 48 : size, '\0');
  p[0] = 0x1C;   // version 3, server mode
  for (int i = 0; i < 4; ++i) {
    p[40 + i] = static_cast<char>(seconds >> (24 - 8 * i));
    p[44 + i] = static_cast<char>(fraction >> (24 - 8 * i));
  }
  p.resize(size);
  return p;
}

std::int32_t localsecs(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return static_cast<std::int32_t>(std::mktime(&tm));
}

bool sandboxed() { return std::getenv("ONDREL_SANDBOX") != nullptr; }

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
}

TEST(Timewell, ReplyTable) {
  struct {
    const char *what;
    std::uint32_t seconds, fraction;
    int setclock, clockresult;
    long length;
    int result;
    std::int32_t serversecs;
    int clockcalls, millis;
  } cases[] = {
      {"zero seconds wrap to 2036", 0, 0, 0, 1, 48, 1, 2085978496, 0, 0},
      {"first second of 1970", kUnixEpochOn1900, 0, 0, 1, 48, 1, 0, 0, 0},
      {"last negative second", kUnixEpochOn1900 - 1, 0, 0, 1, 48, 0, -1, 0, 0},
      {"first negative second", 61505152u, 0, 0, 1, 48, 0, INT32_MIN, 0, 0},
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
    if (c.length >= 48) {
      EXPECT_EQ(q.serversecs, c.serversecs) << c.what;
    }
    EXPECT_EQ(g_fakeclock.calls, c.clockcalls) << c.what;
    if (c.clockcalls) {
      EXPECT_EQ(g_fakeclock.last.milliseconds, c.millis) << c.what;
      std::time_t t = c.serversecs;
      std::tm tm = *std::localtime(&t);
      EXPECT_EQ(g_fakeclock.last.year, tm.tm_year + 1900) << c.what;
      EXPECT_EQ(g_fakeclock.last.month, tm.tm_mon + 1) << c.what;
      EXPECT_EQ(g_fakeclock.last.day, tm.tm_mday) << c.what;
      EXPECT_EQ(g_fakeclock.last.hour * 3600 + g_fakeclock.last.minute * 60 + g_fakeclock.last.second,
                tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) << c.what;
    }
  }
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
  // forgeries would give the year 2036. A case that takes no reply waits out the 3 s.
  struct {
    const char *what;
    udpresponder::mode mode;
    long size;   // bytes of the reply; -1: none
    int result;
    bool waitsout;
  } cases[] = {
      {"good reply", udpresponder::reply, 48, 1, false},
      {"only a reply from another port: ignored", udpresponder::spoofed, 48, 0, true},
      {"another port first, then the server", udpresponder::spoofedfirst, 48, 1, false},
      {"only a forgery from the server's port: ignored", udpresponder::forged, 48, 0, true},
      {"a forgery from the server's port first, then the server", udpresponder::forgedfirst, 48, 1, false},
      {"empty datagram: no originate, ignored", udpresponder::reply, 0, 0, true},
      {"47 bytes", udpresponder::reply, 47, 0, false},
      {"1500 bytes", udpresponder::reply, 1500, 0, false},
      {"no reply within 3 s", udpresponder::silent, -1, 0, true},
  };
  for (const auto &c : cases) {
    g_fakeclock = fakeclockstate();
    g_fakerandom.calls = 0;
    std::uint32_t now1900 = static_cast<std::uint32_t>(std::time(nullptr)) + kUnixEpochOn1900;
    udpresponder server(c.mode, c.size < 0 ? std::string() : sntppacket(now1900, 0x80000000u, c.size));
    sntpquery q;
    std::string text = "127.0.0.1:" + std::to_string(server.port());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sntpexchange(q, text.c_str(), 1), c.result) << c.what;
    auto waited = std::chrono::steady_clock::now() - start;
    std::string request = server.request();
    ASSERT_EQ(request.size(), 48u) << c.what;
    EXPECT_EQ(g_fakerandom.calls, 1) << c.what;
    EXPECT_EQ(request, "\x0B" + std::string(39, '\0') + stampbytes(g_fakerandom.last)) << c.what;
    EXPECT_EQ(g_fakeclock.calls, c.result) << c.what;
    if (c.waitsout) {
      EXPECT_GE(waited, std::chrono::milliseconds(2500)) << c.what << ": gave up before the 3 s";
    }
    if (c.result) {
      EXPECT_EQ(q.serversecs, static_cast<std::int32_t>(now1900 - kUnixEpochOn1900)) << c.what;
      EXPECT_LE(std::abs(q.localsecs - q.serversecs), 1) << c.what;
      EXPECT_EQ(g_fakeclock.last.milliseconds, 500) << c.what;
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

TEST(Timewell, LocalPortInUseFails) {
  udpsocket blocker = udpopen();
  ASSERT_NE(blocker, kNoSocket);
  ASSERT_EQ(udpbind(blocker, kSntpLocalPort), 1);
  udpresponder server(udpresponder::reply, sntppacket(0), 1);
  sntpquery q;
  std::string text = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(sntpexchange(q, text.c_str(), 0), 0);
  udpclose(blocker);
  EXPECT_EQ(server.request(), "");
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
  std::string lines = timewellresult(1, q);
  EXPECT_EQ(lines, "Result: OK\r\nValue0: 2007,04,12,10,17,10\r\nValue1: 2007,04,12,10,17,07\r\nValue2: 3\r\n");
  EXPECT_EQ(std::string("SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\n").size() + lines.size() + 2, 121u);

  // Ahead or behind by five seconds: the same unsigned distance.
  for (int delta : {5, -5}) {
    q.localsecs = q.serversecs + delta;
    EXPECT_NE(timewellresult(1, q).find("Value2: 5\r\n"), std::string::npos) << delta;
  }
  EXPECT_EQ(timewellresult(0, q), "Result: NG\r\n");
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
  EXPECT_TRUE(r.lines == "Result: NG\r\n" || r.lines == "Result: ERR_CONNECT\r\n") << r.lines;
}

}  // namespace
