// The redirect rule as data: which targets a download may go on to from a page on the web and
// from one on this machine, and which hosts count as this machine, in the spellings that URL
// parsers and resolvers accept.
#include <gtest/gtest.h>

#include <string>

#include "netplace.h"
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

TEST(Redirect, HostsThatAreNoUrlHostsAreRefusedFromAnywhere) {
  const std::string web = "http://search.example/search?q=1";
  const std::string local = "http://127.0.0.1:8080/search?q=1";
  struct {
    const char *to;
    bool wellformed;
  } cases[] = {
      {"http://127.0.0.1:80:80/", false},        // a second port
      {"http://other.example:80:80/", false},
      {"http://other.example::80/", false},
      {"http://127.0.0.1..:80/", false},         // more than one dot at the end
      {"http://other.example../", false},
      {"http://other..example/", false},         // an empty label
      {"http://.other.example/", false},
      {"http://./", false},
      {"http://:80/", false},                    // no host
      {"http://other.example:8o/", false},       // a port that is no number
      {"http://other.example:65536/", false},
      {"http://other.example:123456/", false},
      {"http://[::1]:80:80/", false},
      {"http://[::1]x/", false},
      {"http://other.example./", true},          // one dot at the end: the same host
      {"http://other.example:/", true},          // an empty port: the scheme's own
      {"http://other.example:65535/", true},
      {"http://u:p:q@other.example:80/", true},  // colons in the user information
      {"http://[2001:db8::1]:8080/", true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(urlhostwellformed(c.to), c.wellformed) << c.to;
    EXPECT_EQ(redirectallowed(web, c.to), c.wellformed) << "from the web to " << c.to;
    if (!c.wellformed) {
      EXPECT_FALSE(redirectallowed(local, c.to)) << "from this machine to " << c.to;
    }
  }
}

netaddress address(const char *text) {
  netaddress a;
  EXPECT_TRUE(netaddressfromtext(text, &a)) << text;
  return a;
}

TEST(NetPlace, TheRangesOfThisMachineAndOfPrivateNetworks) {
  struct {
    const char *address;
    netplace place;
  } cases[] = {
      {"127.0.0.1", netplace::thismachine},      {"127.255.255.254", netplace::thismachine},
      {"0.0.0.0", netplace::thismachine},        {"0.1.2.3", netplace::thismachine},
      {"::1", netplace::thismachine},            {"::", netplace::thismachine},
      {"::ffff:127.0.0.1", netplace::thismachine}, {"::127.0.0.2", netplace::thismachine},
      {"64:ff9b::7f00:1", netplace::thismachine},
      {"10.0.0.1", netplace::privatenet},        {"10.255.255.255", netplace::privatenet},
      {"100.64.0.1", netplace::privatenet},      {"100.127.255.255", netplace::privatenet},
      {"169.254.169.254", netplace::privatenet}, {"172.16.0.1", netplace::privatenet},
      {"172.31.255.255", netplace::privatenet},  {"192.168.1.1", netplace::privatenet},
      {"192.0.0.170", netplace::privatenet},     {"198.18.0.1", netplace::privatenet},
      {"198.19.255.255", netplace::privatenet},  {"224.0.0.251", netplace::privatenet},
      {"239.255.255.250", netplace::privatenet}, {"240.0.0.1", netplace::privatenet},
      {"255.255.255.255", netplace::privatenet}, {"fc00::1", netplace::privatenet},
      {"fd12:3456::1", netplace::privatenet},    {"fe80::1", netplace::privatenet},
      {"febf::1", netplace::privatenet},         {"fec0::1", netplace::privatenet},
      {"ff02::1", netplace::privatenet},         {"::ffff:10.1.2.3", netplace::privatenet},
      {"::ffff:a9fe:a9fe", netplace::privatenet}, {"64:ff9b::a9fe:a9fe", netplace::privatenet},
      {"64:ff9b:1::1", netplace::privatenet},    {"10.1", netplace::privatenet},
      {"0xa9fea9fe", netplace::privatenet},      {"2852039166", netplace::privatenet},
      // Just outside the ranges.
      {"9.255.255.255", netplace::publicnet},    {"11.0.0.0", netplace::publicnet},
      {"100.63.255.255", netplace::publicnet},   {"100.128.0.0", netplace::publicnet},
      {"128.0.0.1", netplace::publicnet},        {"169.253.255.255", netplace::publicnet},
      {"169.255.0.0", netplace::publicnet},      {"172.15.255.255", netplace::publicnet},
      {"172.32.0.0", netplace::publicnet},       {"192.0.1.0", netplace::publicnet},
      {"192.167.255.255", netplace::publicnet},  {"198.17.255.255", netplace::publicnet},
      {"198.20.0.0", netplace::publicnet},       {"223.255.255.255", netplace::publicnet},
      {"93.184.216.34", netplace::publicnet},    {"2001:db8::1", netplace::publicnet},
      {"fbff::1", netplace::publicnet},          {"fe00::1", netplace::publicnet},
      {"::2:0:0", netplace::publicnet},          {"2002:7f00:1::", netplace::publicnet},
      {"::ffff:8.8.8.8", netplace::publicnet},   {"64:ff9b::808:808", netplace::publicnet},
  };
  for (const auto &c : cases) EXPECT_EQ(netplaceof(address(c.address)), c.place) << c.address;
  netaddress none;
  EXPECT_EQ(netplaceof(none), netplace::publicnet);
}

TEST(NetPlace, FromTheWebOnlyToTheWeb) {
  const netaddress web = address("93.184.216.34"), other = address("2001:db8::2"),
                   lan = address("192.168.1.1"), self = address("127.0.0.1"), none;
  EXPECT_TRUE(netmayconnect(web, other));
  EXPECT_FALSE(netmayconnect(web, self));
  EXPECT_FALSE(netmayconnect(web, lan));
  EXPECT_FALSE(netmayconnect(web, address("::ffff:169.254.169.254")));
  EXPECT_TRUE(netmayconnect(lan, self));
  EXPECT_TRUE(netmayconnect(lan, web));
  EXPECT_TRUE(netmayconnect(self, lan));
  EXPECT_FALSE(netmayconnect(none, lan));    // an origin that could not be known: as the web
  EXPECT_TRUE(netmayconnect(none, web));
  EXPECT_FALSE(netmayconnect(self, none));   // a target that is no address
}

TEST(NetPlace, ThisMachinesOwnNamesAndAddresses) {
  const netaddress web = address("93.184.216.34");
  // Numbers and names that tell where they go without a look-up.
  struct {
    const char *url;
    bool fromweb;
  } cases[] = {
      {"http://10.0.0.1/", false},              {"http://169.254.169.254/latest/", false},
      {"http://0xa9fea9fe/", false},            {"http://[fd00::123]:8080/", false},
      {"http://[::ffff:10.0.0.1]/", false},     {"http://localhost./", false},
      {"http://93.184.216.35/", true},          {"http://[2001:db8::1]/", true},
      {"http://name.only.a.resolver.knows.example/", true},
  };
  for (const auto &c : cases) EXPECT_EQ(urlhostmaybereached(web, c.url), c.fromweb) << c.url;
  EXPECT_EQ(urlhostorigin("http://10.1/").bytes[3], 1);
  EXPECT_EQ(urlhostorigin("http://name.only.a.resolver.knows.example/").family, 0);
  // This machine's own name counts as this machine.
  std::string own = nethostname();
  if (!own.empty()) {
    EXPECT_TRUE(netownname(own + "."));
    EXPECT_FALSE(urlhostmaybereached(web, "http://" + own + ":8080/"));
    EXPECT_EQ(netplaceof(urlhostorigin("http://" + own + "/")), netplace::thismachine);
  }
  // An address of one of this machine's interfaces is this machine whatever its range, and
  // loopback is always one.
  EXPECT_TRUE(netinterfaceaddress(address("127.0.0.1")));
  EXPECT_FALSE(netinterfaceaddress(address("203.0.113.77")));
}

}  // namespace
