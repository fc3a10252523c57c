// downloadfile against real servers: the stand-in web server (pages, a 404 page, an empty
// body, a body of several MB, a connection that breaks off mid-body), tinyproxy in front of
// it, and the misbehaving server where it ends a download by itself (an endless body, a
// reset, a redirect loop; the kinds that need the deadline run side by side through the
// plug-ins, in tests/web/misbehaving). Every request names its test in the user agent so that the request the server saw
// can be found in its log even when tests run side by side. Only 127.0.0.1 is ever
// contacted; the cases that name a host that must not resolve run only in tests/sandbox,
// where no name lookup can leave the machine.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "download.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool sandboxed() { return std::getenv("ONDREL_SANDBOX") != nullptr; }

// A folder of the Linux file system as this program sees it (under Wine: on drive Z:).
std::string hostpath(const std::string &path) {
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') return "Z:" + path;
#endif
  return path;
}

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool exists(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}


std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The generated body of /_size/N and /_break/N: byte i is i % 251.
std::string generated(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

class Download : public testing::Test {
 protected:
  void SetUp() override {
    web = hostpath(ONDREL_WEB_DIR);
    proxy = hostpath(ONDREL_PROXY_DIR);
    docroot = hostpath(ONDREL_WEB_DOCROOT);
    webport = trim(slurp(web + "/port"));
    bad = hostpath(ONDREL_BAD_DIR);
    badaddress = "127.0.0.1:" + trim(slurp(bad + "/port"));
    proxyaddress = "127.0.0.1:" + trim(slurp(proxy + "/port"));
    out = hostpath(testing::TempDir()) + "download-" +
          testing::UnitTest::GetInstance()->current_test_info()->name() + ".out";
    agent = std::string("download-test-") +
            testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override { std::remove(out.c_str()); }

  std::string local(const std::string &path) const {
    return "http://127.0.0.1:" + webport + path;
  }
  // The request head the stand-in logged for this test's agent, or "" when none arrived.
  std::string seen() const {
    std::string log = slurp(web + "/requests.log");
    std::size_t at = log.find("User-Agent: " + agent + "\n");
    if (at == std::string::npos) return "";
    std::size_t start = log.rfind("\n\n", at);
    start = start == std::string::npos ? 0 : start + 2;
    return log.substr(start, log.find("\n\n", at) - start);
  }

  std::string web, proxy, docroot, webport, proxyaddress, out, agent, bad, badaddress;
};

TEST_F(Download, DirectBodiesArriveByteForByte) {
  struct {
    const char *path;
    std::string body;
  } cases[] = {
      {"/page.html", slurp(docroot + "/page.html")},
      {"/_404", "<html><body>404 stand-in: not found</body></html>\n"},   // an error page is a body
      {"/_empty", ""},
      {"/_size/5M", generated(5 << 20)},                                  // many reads of 1024
      {"/_break/300K", generated(300 << 10)},                             // what came before the break
  };
  ASSERT_FALSE(cases[0].body.empty());
  for (const auto &c : cases) {
    {   // a second download into the same file replaces everything that was there
      std::ofstream stale(out, std::ios::binary);
      stale << std::string(1000, 'x');
    }
    EXPECT_EQ(downloadfile("", agent.c_str(), local(c.path).c_str(), out.c_str()), 1) << c.path;
    std::string got = slurp(out);
    EXPECT_EQ(got.size(), c.body.size()) << c.path;
    EXPECT_TRUE(got == c.body) << c.path;
  }
  std::string head = seen();
  EXPECT_NE(head.find("GET /page.html HTTP/1.1\n"), std::string::npos) << head;
}

TEST_F(Download, NamedProxyCarriesTheRequest) {
  // The host is a name that exists nowhere: only the proxy (whose upstream is the stand-in)
  // can answer, and the request line reaches the stand-in in absolute form.
  ASSERT_EQ(downloadfile(proxyaddress.c_str(), agent.c_str(),
                         "http://stand-in.invalid/page.html?via=proxy", out.c_str()), 1);
  EXPECT_EQ(slurp(out), slurp(docroot + "/page.html"));
  std::string head = seen();
  EXPECT_NE(head.find("GET http://stand-in.invalid"), std::string::npos) << head;
  EXPECT_NE(head.find("/page.html?via=proxy HTTP/1."), std::string::npos) << head;
  EXPECT_NE(head.find("Via: "), std::string::npos) << head;   // tinyproxy was on the way
}

TEST_F(Download, MisbehavingServersThatEndTheDownloadThemselves) {
  // The misbehaving server as the named proxy; the kind is named in the URL.
  struct {
    const char *kind;
    bool whole;        // the file is exactly the page limit
    bool beginning;    // the file begins with the page
    int requests;      // requests the server saw
  } cases[] = {
      {"endless", true, true, 1},                         // cut at the limit, not before
      {"reset", false, true, 1},                          // what came before the reset
      {"redirectloop", false, false, kDownloadRedirectLimit + 1},   // then an empty page
  };
  for (const auto &c : cases) {
    std::string url = std::string("http://stand-in.invalid/") + c.kind;
    std::string tagged = agent + "-" + c.kind;
    EXPECT_EQ(downloadfile(badaddress.c_str(), tagged.c_str(), url.c_str(), out.c_str()), 1) << c.kind;
    std::string got = slurp(out);
    if (c.whole) {
      EXPECT_EQ(got.size(), static_cast<std::size_t>(kDownloadPageLimit)) << c.kind;
    } else {
      EXPECT_LT(got.size(), static_cast<std::size_t>(kDownloadPageLimit)) << c.kind;
    }
    std::string mark = std::string("<b>") + c.kind + " = ok</b>";
    EXPECT_EQ(got.compare(0, 6, "<html>") == 0 && got.find(mark) != std::string::npos, c.beginning)
        << c.kind << ": " << got.substr(0, 200);
    if (!c.beginning) {
      EXPECT_EQ(got, "") << c.kind;
    }
    std::string log = slurp(bad + "/requests.log");
    int seen = 0;
    for (std::size_t at = 0; (at = log.find("User-Agent: " + tagged + "\n", at)) != std::string::npos; ++at) ++seen;
    EXPECT_EQ(seen, c.requests) << c.kind;
  }
}

// Percent-encodes every byte but letters and digits: a URL carried whole inside another.
std::string encoded(const std::string &text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

TEST_F(Download, RedirectsStayOnTheWeb) {
  // A page on the web (a host reached through the misbehaving server as named proxy) sends
  // the download elsewhere. Off the web and onto this machine's own services it goes nowhere:
  // the page is empty, and the sentinel, which stands for any local service (it greets as an
  // FTP server does), sees no connection at all.
  const std::string sport = trim(slurp(bad + "/sentinel-port"));
  const std::string sentinel = "127.0.0.1:" + sport;
  struct {
    const char *what;
    std::string to;
    bool followed;
  } cases[] = {
      {"ftp", "ftp://" + sentinel + "/page.html", false},
      {"gopher", "gopher://" + sentinel + "/1", false},
      {"file", std::string("file://") + ONDREL_WEB_DOCROOT + "/page.html", false},
      {"a loopback address", "http://" + sentinel + "/", false},
      {"localhost, which a named proxy bypasses", "http://localhost:" + sport + "/", false},
      {"loopback written as one number", "http://2130706433:" + sport + "/", false},
      {"IPv4 loopback in IPv6 form", "http://[::ffff:127.0.0.1]:" + sport + "/", false},
      {"another host on the web", "http://stand-in.invalid/fine", true},
  };
  for (const auto &c : cases) {
    std::string tagged = agent + "-" + encoded(c.what).substr(0, 12);
    std::string url = "http://stand-in.invalid/redirectto=" + encoded(c.to);
    EXPECT_EQ(downloadfile(badaddress.c_str(), tagged.c_str(), url.c_str(), out.c_str()), 1) << c.what;
    std::string got = slurp(out);
    if (c.followed) {
      EXPECT_NE(got.find("<b>fine = ok</b>"), std::string::npos) << c.what << ": " << got;
    } else {
      EXPECT_EQ(got, "") << c.what;
    }
  }
  EXPECT_EQ(slurp(bad + "/sentinel.log"), "");

  // From this machine to this machine the download goes on as before.
  std::string url = "http://" + badaddress + "/redirectto=" + encoded(local("/page.html"));
  EXPECT_EQ(downloadfile("", agent.c_str(), url.c_str(), out.c_str()), 1);
  EXPECT_EQ(slurp(out), slurp(docroot + "/page.html"));
}

TEST_F(Download, NamedProxyBypassesLocalhost) {
  // The proxy does not exist; "localhost" is reached directly all the same.
  ASSERT_EQ(downloadfile("127.0.0.1:9", agent.c_str(),
                         ("http://localhost:" + webport + "/page.html").c_str(), out.c_str()), 1);
  EXPECT_EQ(slurp(out), slurp(docroot + "/page.html"));
  EXPECT_EQ(seen().find("Via: "), std::string::npos);
}

TEST_F(Download, UnreachableGivesZeroAndAnEmptyFile) {
  struct {
    const char *what;
    std::string proxy, url;
    bool needsandbox;
  } cases[] = {
      {"no proxy listening", "127.0.0.1:9", "http://stand-in.invalid/page.html", false},
      {"no server listening", "", "http://127.0.0.1:9/page.html", false},
      {"a host that does not resolve", "", "http://stand-in.invalid/page.html", true},
      {"not a web URL", "", "file://" + docroot + "/page.html", false},   // never a local read
  };
  for (const auto &c : cases) {
    if (c.needsandbox && !sandboxed()) continue;
    {
      std::ofstream stale(out, std::ios::binary);
      stale << "stale";
    }
    EXPECT_EQ(downloadfile(c.proxy.c_str(), agent.c_str(), c.url.c_str(), out.c_str()), 0) << c.what;
    EXPECT_TRUE(exists(out)) << c.what;
    EXPECT_EQ(slurp(out), "") << c.what;
  }
}

TEST_F(Download, UncreatableFileGivesZeroWithoutAnyRequest) {
  std::string nofolder = hostpath(testing::TempDir()) + "no-such-folder/x/page.out";
  EXPECT_EQ(downloadfile("", agent.c_str(), local("/page.html").c_str(), nofolder.c_str()), 0);
  EXPECT_FALSE(exists(nofolder));
  EXPECT_EQ(seen(), "");
}

TEST_F(Download, SystemSettingsComeFromTheEnvironment) {
  // null proxy: libcurl reads http_proxy; Wine's WinInet reads the same variable when the
  // registry's Internet Settings have no proxy enabled.
  if (!sandboxed()) GTEST_SKIP() << "names a host: sandbox only";
  std::string setting = "http://" + proxyaddress;
#ifdef _WIN32
  _putenv_s("http_proxy", setting.c_str());
  SetEnvironmentVariableA("http_proxy", setting.c_str());
#else
  setenv("http_proxy", setting.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
#endif
  ASSERT_EQ(downloadfile(nullptr, agent.c_str(), "http://stand-in.invalid/page.html?via=env",
                         out.c_str()), 1);
  EXPECT_EQ(slurp(out), slurp(docroot + "/page.html"));
  std::string head = seen();
  EXPECT_NE(head.find("GET http://stand-in.invalid"), std::string::npos) << head;
  EXPECT_NE(head.find("Via: "), std::string::npos) << head;

  // "" overrides the environment: a direct connection, which finds no such host.
  EXPECT_EQ(downloadfile("", agent.c_str(), "http://stand-in.invalid/page.html", out.c_str()), 0);
}

}  // namespace
