// Memory failure along every path of each export: the n-th allocation of a call fails, for
// every n until the call needs no more. Each call must still end with one of its specified
// answers (no answer, an error answer, the 400/NG answers) and leave no block behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dynlib.h"
#include "failmalloc.h"
#include "hostblock.h"

namespace {

typedef int (*loadfn)(char *, long);
typedef char *(*requestfn)(char *, long *);
typedef int (*unloadfn)();

char *block(const std::string &s) {
  char *b = hostalloc(s.size());
  if (b) std::memcpy(b, s.data(), s.size());
  return b;
}

// The failure point of the current round; 0 = none. Only the plug-in's own call runs armed,
// so the test's bookkeeping never sees a failure.
long g_failpoint = 0;
long g_attempts = 0;

template <class F>
auto armed(F f) -> decltype(f()) {
  failmalloc_arm(g_failpoint);
  auto r = f();
  g_attempts = failmalloc_attempts();
  failmalloc_disarm();
  return r;
}

// Runs call once per failure point. call returns "" when its outcome was acceptable, or a
// description of what was wrong.
void everyfailurepoint(const std::string &what, const std::function<std::string()> &call) {
  g_failpoint = 0;
  ASSERT_EQ(call(), "") << what << ": fails without any memory failure";
  long baseline = failmalloc_live();
  for (long n = 1;; ++n) {
    g_failpoint = n;
    std::string wrong = call();
    long attempts = g_attempts;
    g_failpoint = 0;
    EXPECT_EQ(wrong, "") << what << ", allocation " << n << " failing";
    // One more call without failures lets the C library rebuild what it caches (time zone
    // data, resolver state) after a failure dropped it; what is still live then is a leak.
    call();
    EXPECT_EQ(failmalloc_live(), baseline) << what << ", allocation " << n << " failing: blocks left";
    if (attempts < n) {   // the call needed fewer than n allocations: every point is done
      std::printf("%s: %ld failure points\n", what.c_str(), n - 1);
      break;
    }
    if (n > 100000) FAIL() << what << ": does not end";
  }
}

struct saoriplugin {
  void *lib = nullptr;
  loadfn load = nullptr;
  requestfn request = nullptr;
  unloadfn unload = nullptr;
  explicit saoriplugin(const char *path) {
    std::string why;
    lib = dynopen(path, &why);
    if (!lib) return;
    load = reinterpret_cast<loadfn>(dynsym(lib, "load"));
    request = reinterpret_cast<requestfn>(dynsym(lib, "request"));
    unload = reinterpret_cast<unloadfn>(dynsym(lib, "unload"));
  }
  ~saoriplugin() { dynclose(lib); }
  // One request; the answer must be null with length 0, or start with one of the prefixes.
  std::string ask(const std::string &req, const std::vector<std::string> &answers) {
    char *b = block(req);
    if (!b) return "";   // the host itself could not make the block: nothing to send
    long len = static_cast<long>(req.size());
    char *a = armed([&] { return request(b, &len); });
    if (!a) return len == 0 ? "" : "null answer with length " + std::to_string(len);
    std::string got(a, static_cast<std::size_t>(len));
    hostfree(a);
    // An answer given as "prefix..." matches every answer that starts with the prefix.
    for (const std::string &ok : answers) {
      bool prefix = ok.size() >= 3 && ok.compare(ok.size() - 3, 3, "...") == 0;
      if (prefix ? got.compare(0, ok.size() - 3, ok, 0, ok.size() - 3) == 0 : got == ok) return "";
    }
    return "unexpected answer: " + got;
  }
};

const std::string k400 = "SAORI/1.0 400 Bad Request\r\n\r\n";
const std::string k204 = "SAORI/1.0 204 No Content\r\n\r\n";
const std::string k200 = "SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\n";

TEST(MemoryFailure, Timewell) {
  saoriplugin p(TIMEWELL_PATH);
  ASSERT_NE(p.lib, nullptr);
  ASSERT_TRUE(p.load && p.request && p.unload);
  const std::string exec = "EXECUTE SAORI/1.0\r\nCharset: Shift_JIS\r\n";
  // The test run's chronyd answers at once, so the whole OK path runs every round.
  std::string port;
  std::FILE *f = std::fopen(CHRONY_PORTFILE, "r");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  std::fclose(f);
  port = std::to_string(std::atoi(buf));
  const std::string check = exec + "Argument0: Check\r\nArgument1: 127.0.0.1:" + port + "\r\n\r\n";
  const std::vector<std::string> checkanswers = {k200 + "Result: OK\r\nValue0: ...", k200 + "Result: NG\r\n\r\n",
                                                 k200 + "Result: ERR_CONNECT\r\n\r\n"};
  everyfailurepoint("load", [&] {
    char *b = block("/opt/host/");
    if (!b) return std::string();
    return armed([&] { return p.load(b, 10); }) == 1 ? std::string() : std::string("load did not answer 1");
  });
  everyfailurepoint("GET Version", [&] { return p.ask("GET Version SAORI/1.0\r\n\r\n", {k204}); });
  everyfailurepoint("bad request", [&] { return p.ask(exec + "Argument0: Check\r\n\r\n", {k400}); });
  everyfailurepoint("Check", [&] { return p.ask(check, checkanswers); });
  everyfailurepoint("Set, empty server", [&] {
    return p.ask(exec + "Argument0: Set\r\nArgument1: \r\n\r\n", checkanswers);
  });
  EXPECT_EQ(p.unload(), 1);
}

}  // namespace
