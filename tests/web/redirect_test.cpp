// The redirect rule as data: which targets a download may go on to from a page on the web and
// from one on this machine, and which hosts count as this machine, in the spellings that URL
// parsers and resolvers accept.
#include <gtest/gtest.h>

#include <string>

#include "redirect.h"

namespace {

TEST(Redirect, OnlyTheWebAndNeverFromTheWebIntoThisMachine) {
  const std::string web = "http://search.example/search?q=1";
  const std::string local = "http://127.0.0.1:8080/search?q=1";
  struct {
    const char *to;
    bool fromweb, fromlocal;
  } cases[] = {
      {"http://other.example/page", true, true},
      {"https://other.example:8443/page", true, true},
      {"HTTP://other.example/", true, true},
      {"http://user:pass@other.example/", true, true},
      {"http://xn--wgv71a.example/", true, true},                 // an IDN host as sent: ASCII
      {"http://127.0.0.2.example/", true, true},                  // a name that starts with digits
      {"ftp://127.0.0.1/", false, false},
      {"ftp://other.example/", false, false},
      {"file:///etc/passwd", false, false},
      {"gopher://other.example/", false, false},
      {"javascript:alert(1)", false, false},
      {"//other.example/", false, false},                         // not absolute: never followed
      {"http://127.0.0.1/", false, true},
      {"http://127.255.1.2:80/", false, true},
      {"http://localhost:631/", false, true},
      {"http://LocalHost./", false, true},
      {"http://printer.localhost/", false, true},
      {"http://127.1/", false, true},
      {"http://2130706433/", false, true},
      {"http://0x7f.0.0.1/", false, true},
      {"http://0177.0.0.1/", false, true},
      {"http://0x7f000001/", false, true},
      {"http://0.0.0.0/", false, true},
      {"http://0/", false, true},
      {"http://[::1]:8080/", false, true},
      {"http://[0:0:0:0:0:0:0:1]/", false, true},
      {"http://[::]/", false, true},
      {"http://[::ffff:127.0.0.1]/", false, true},
      {"http://[::ffff:7f00:1]/", false, true},
      {"http://other.example@127.0.0.1/", false, true},           // the host after the "@"
      {"http://127.0.0.1#@other.example/", false, true},          // a fragment ends the host
      // Hosts that parsers read in more than one way are not followed from the web.
      {"http://127.0.0.1\\@other.example/", false, true},
      {"http://a@127.0.0.1@other.example/", false, true},
      {"http://%31%32%37.0.0.1/", false, true},
      {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1/", false, true},   // full-width digits
      {"http://127.0.0.1 /", false, true},
      {"http://[::1/", false, true},
      {"http://[other.example]/", false, true},
      // Addresses near loopback that are not.
      {"http://128.0.0.1/", true, true},
      {"http://[::2]/", true, true},
      {"http://[2001:db8::1]/", true, true},
      {"http://1.127.0.0/", true, true},
      {"http://notlocalhost/", true, true},
      {"http://localhost.example/", true, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(redirectallowed(web, c.to), c.fromweb) << "from the web to " << c.to;
    EXPECT_EQ(redirectallowed(local, c.to), c.fromlocal) << "from this machine to " << c.to;
  }
  // Every loopback form counts as "this machine" on the asking side too.
  for (const char *from : {"http://localhost:8080/", "http://[::1]/x", "http://127.1/"})
    EXPECT_TRUE(redirectallowed(from, "http://127.0.0.1:9/")) << from;
}

TEST(Redirect, NumericHostsAsResolversReadThem) {
  struct {
    const char *host;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},   {"127.1", true},        {"127.0.1", true},      {"2130706433", true},
      {"0x7F.1", true},      {"0x7f.0x0.0x0.0x1", true}, {"017700000001", true}, {"0.1.2.3", true},
      {"126.255.255.255", false}, {"128.0.0.0", false}, {"4294967295", false}, {"08.0.0.1", false},
      {"127.0.0.256", false}, {"127.0.0.0.1", false},  {"1.2.3.4.", false},   {"127.0.0.1.", true},
      {"", false},           {"[::1%25lo]", true},    {"[::ffff:128.0.0.1]", false},
      {"[::1:2]", false},    {"[1::]", false},        {"[::127.0.0.1]", true},
  };
  for (const auto &c : cases) EXPECT_EQ(loopbackhost(c.host), c.loopback) << c.host;
}

}  // namespace
