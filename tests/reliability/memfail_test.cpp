// Memory failure along every path of each export: the n-th allocation of a call fails, for
// every n until the call needs no more. Each call must still end with one of its specified
// answers (no answer, an error answer, the 400/NG answers) and leave no block behind.
#define PLUGIN_CALL_ARMED 1
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "failmalloc.h"
#include "plugins.h"
#include "storeformat.h"

namespace fs = std::filesystem;

// The failure point of the current round; 0 = none. Only the plug-in's own call runs armed,
// so the test's bookkeeping never sees a failure.
static long g_failpoint = 0;
static long g_attempts = 0;

template <class F>
auto around(F f) -> decltype(f()) {
  failmalloc_arm(g_failpoint);
  auto r = f();
  g_attempts = failmalloc_attempts();
  failmalloc_disarm();
  return r;
}

namespace {

// Runs call once per failure point. call returns "" when its outcome was acceptable, or a
// description of what was wrong.
void everyfailurepoint(const std::string &what, const std::function<std::string()> &call) {
  g_failpoint = 0;
  ASSERT_EQ(call(), "") << what << ": fails without any memory failure";
  long baseline = failmalloc_live();
  for (long n = 1;; ++n) {
    g_failpoint = n;
    auto start = std::chrono::steady_clock::now();
    std::string wrong = call();
    auto took = std::chrono::steady_clock::now() - start;
    long attempts = g_attempts;
    g_failpoint = 0;
    EXPECT_EQ(wrong, "") << what << ", allocation " << n << " failing";
    // A failed allocation gives its answer now: a call that waits out a network bound (the
    // shortest is 3 s) instead has taken a failure for silence.
    EXPECT_LT(took, std::chrono::milliseconds(2500)) << what << ", allocation " << n << " failing: waited";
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

// "" when got is one of the answers; an answer ending in "..." matches as a prefix.
std::string oneof(const std::string &got, const std::vector<std::string> &answers) {
  for (const std::string &ok : answers) {
    bool prefix = ok.size() >= 3 && ok.compare(ok.size() - 3, 3, "...") == 0;
    if (prefix ? got.compare(0, ok.size() - 3, ok, 0, ok.size() - 3) == 0 : got == ok) return "";
  }
  return "unexpected answer: " + got;
}

std::string readport(const char *file) {
  std::FILE *f = std::fopen(file, "r");
  if (!f) return "";
  char buf[16] = {};
  std::string port = std::fgets(buf, sizeof buf, f) ? std::to_string(std::atoi(buf)) : "";
  std::fclose(f);
  return port;
}

const std::string k400 = "SAORI/1.0 400 Bad Request\r\n\r\n";
const std::string k204 = "SAORI/1.0 204 No Content\r\n\r\n";
const std::string k200 = "SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\n";
const std::string kExec = "EXECUTE SAORI/1.0\r\nCharset: Shift_JIS\r\n";
const std::string kExecUtf8 = "EXECUTE SAORI/1.0\r\nCharset: UTF-8\r\n";

// What a Check may answer: nothing (the host's allocation failed), OK, NG or ERR_CONNECT.
std::vector<std::string> checkanswers() {
  return {"<null>", k200 + "Result: OK\r\nValue0: ...", k200 + "Result: NG\r\n\r\n",
          k200 + "Result: ERR_CONNECT\r\n\r\n"};
}

// An authenticated Check against the run's chronyd, with the run's root trusted; "" without
// that chronyd. By address: a name would be looked up in glibc's own thread, whose caches come
// and go with it and would blur the count of live blocks.
std::string ntscheck() {
  std::string ntsport = readport(CHRONY_NTSPORTFILE);
  if (ntsport.empty()) return "";
  setenv("SSL_CERT_FILE", NTS_ROOT, 1);
  return kExec + "Argument0: Check\r\nArgument1: nts://127.0.0.1:" + ntsport + "\r\n\r\n";
}

TEST(MemoryFailure, Timewell) {
  // OpenSSL (the system's libcrypto, which the plug-in's authenticated time uses) is told
  // not to clean up at the process's exit: OpenSSL 3.0 frees a block of its algorithm cache
  // twice there once one allocation of its own (the 2,093rd of an authenticated Check here)
  // has failed. The plug-in's own calls are judged as everywhere: each failure point gives a
  // specified answer and leaves no block behind.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  saori p(TIMEWELL_PATH);
  ASSERT_NE(p.lib, nullptr);
  // The test run's chronyd answers at once, so the whole OK path runs every round.
  std::string port = readport(CHRONY_PORTFILE);
  ASSERT_NE(port, "");
  const std::string check = kExec + "Argument0: Check\r\nArgument1: 127.0.0.1:" + port + "\r\n\r\n";
  const std::vector<std::string> answers = checkanswers();
  everyfailurepoint("timewell load", [&] { return p.folder("/opt/host/") == 1 ? "" : "load did not answer 1"; });
  everyfailurepoint("timewell GET Version", [&] { return oneof(p.ask("GET Version SAORI/1.0\r\n\r\n"), {"<null>", k204}); });
  everyfailurepoint("timewell bad request", [&] { return oneof(p.ask(kExec + "Argument0: Check\r\n\r\n"), {"<null>", k400}); });
  everyfailurepoint("timewell Check", [&] { return oneof(p.ask(check), answers); });
  // Authenticated time with the cookies of one load: the NTP exchange alone, and the cookies
  // its replies bring (the key exchange itself is the next test's).
  const std::string nts = ntscheck();
  ASSERT_NE(nts, "");
  ASSERT_EQ(p.ask(nts).find("Result: OK"), k200.size());
  everyfailurepoint("timewell Check nts://, cookies", [&] { return oneof(p.ask(nts), answers); });
  everyfailurepoint("timewell Set, empty server", [&] {
    return oneof(p.ask(kExec + "Argument0: Set\r\nArgument1: \r\n\r\n"), answers);
  });
  EXPECT_EQ(p.unload(), 1);
}

// The key exchange (OpenSSL's TLS and certificate checks, about 2,100 failure points) and
// the sealed NTP exchange after it, each round from a fresh load so that the key exchange
// runs every time: a test of its own, the longest of them, so that it has its own limit and
// runs beside the others.
TEST(MemoryFailure, TimewellKeyExchange) {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  saori p(TIMEWELL_PATH);
  ASSERT_NE(p.lib, nullptr);
  const std::string nts = ntscheck();
  ASSERT_NE(nts, "");
  everyfailurepoint("timewell Check nts://, key exchange", [&] {
    p.unload();
    p.folder("/opt/host/");
    return oneof(p.ask(nts), checkanswers());
  });
  EXPECT_EQ(p.unload(), 1);
}

TEST(MemoryFailure, Sumfetch) {
  saori p(SUMFETCH_PATH);
  ASSERT_NE(p.lib, nullptr);
  std::string port = readport(WEB_PORTFILE);
  ASSERT_NE(port, "");
  fs::path root = fs::temp_directory_path() / "ondrel-memfail-sumfetch";
  fs::remove_all(root);
  fs::create_directories(root);
  std::string folder = root.string() + "/";
  const std::vector<std::string> calcanswers = {"<null>", k200 + "Result: ...", k400};
  everyfailurepoint("sumfetch load", [&] { return p.folder(folder) == 1 ? "" : "load did not answer 1"; });
  ASSERT_EQ(p.folder(folder), 1);
  auto setproxy = [&](const std::string &proxy) {
    return p.ask(kExec + "Argument0: SetProxy\r\nArgument1: " + proxy + "\r\n\r\n");
  };
  // A port nothing listens on: the whole path up to a failed download.
  ASSERT_EQ(setproxy("127.0.0.1:1"), k204);
  everyfailurepoint("sumfetch Calc, failed download", [&] {
    return oneof(p.ask(kExec + "Argument0: Calc\r\nArgument1: 1+1\r\n\r\n"), calcanswers);
  });
  // The stand-in search engine as a named proxy: download, extraction, answer.
  everyfailurepoint("sumfetch SetProxy", [&] { return oneof(setproxy("127.0.0.1:" + port), {"<null>", k204}); });
  ASSERT_EQ(setproxy("127.0.0.1:" + port), k204);
  ASSERT_EQ(p.ask(kExec + "Argument0: Calc\r\nArgument1: 1+1\r\n\r\n").find("Result: ERR"), std::string::npos)
      << "the stand-in's page for 1+1 must hold an answer";
  everyfailurepoint("sumfetch Calc", [&] {
    return oneof(p.ask(kExec + "Argument0: Calc\r\nArgument1: 1+1\r\n\r\n"), calcanswers);
  });
  // From a host that writes UTF-8, with a Japanese expression and answer page: both
  // conversions run every round.
  const std::string japanese = kExecUtf8 + "Argument0: Calc\r\nArgument1: 1キロメートルをメートルで\r\n\r\n";
  ASSERT_EQ(p.ask(japanese), "SAORI/1.0 200 OK\r\nCharset: UTF-8\r\nResult: 1 キロメートル = 1,000 メートル\r\n\r\n");
  everyfailurepoint("sumfetch Calc in UTF-8", [&] {
    return oneof(p.ask(japanese), {"<null>", k400, "SAORI/1.0 200 OK\r\nCharset: UTF-8\r\nResult: ..."});
  });
  EXPECT_EQ(p.unload(), 1);
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(MemoryFailure, Sjistext) {
  saori p(SJISTEXT_PATH);
  ASSERT_NE(p.lib, nullptr);
  everyfailurepoint("sjistext load", [&] { return p.folder("/opt/host/") == 1 ? "" : "load did not answer 1"; });
  struct {
    const char *command, *argument, *value;
  } cases[] = {
      {"Length", "\x82\xA0\x82\xA2u", "3"},
      {"Substring", "1,2,\x82\xA0\x82\xA2u", "\x82\xA2u"},
      {"FullWidth", "\xB6\xDE" "a", "\x83\x4B\x82\x81"},
      {"Substring", "1,x,abc", nullptr},   // 400
  };
  for (const auto &c : cases) {
    std::string answer = c.value ? k200 + "Result: " + c.value + "\r\n\r\n" : k400;
    everyfailurepoint(std::string("sjistext ") + c.command, [&] {
      return oneof(p.ask(kExec + "Argument0: " + c.command + "\r\nArgument1: " + c.argument + "\r\n\r\n"),
                   {"<null>", answer});
    });
  }
  EXPECT_EQ(p.unload(), 1);
}

TEST(MemoryFailure, Lexferry) {
  dictionary p(LEXFERRY_PATH);
  ASSERT_NE(p.lib, nullptr);
  std::string port = readport(WEB_PORTFILE);
  ASSERT_NE(port, "");
  fs::path root = fs::temp_directory_path() / "ondrel-memfail-lexferry";
  fs::remove_all(root);
  fs::create_directories(root / "plugin");
  fs::create_directories(root / "temp");
  // The sample engine in the engine folder, and a small substitution list.
  fs::copy_file(ZELRUN_PATH, root / "plugin" / "zelrun.dll");
  {
    std::FILE *f = std::fopen((root / "plugin" / "correct.txt").string().c_str(), "wb");
    std::fputs("# test list\r\nhello,Hello\r\n", f);
    std::fclose(f);
  }
  std::string plugin = (root / "plugin").string(), temp = (root / "temp").string();
  everyfailurepoint("lexferry load", [&] { return p.text(p.load, plugin) == 1 ? "" : "load did not answer 1"; });
  ASSERT_EQ(p.text(p.load, plugin), 1);
  everyfailurepoint("lexferry settempfolder", [&] { return p.text(p.settempfolder, temp) == 1 ? "" : "not 1"; });
  ASSERT_EQ(p.text(p.settempfolder, temp), 1);
  everyfailurepoint("lexferry getversion", [&] {
    long n = -5;
    char *v = around([&] { return p.getversion(&n); });
    std::string got = v ? std::string(v, static_cast<std::size_t>(n)) : (n == 0 ? "<null>" : "<bad length>");
    hostfree(v);
    return oneof(got, {"<null>", "DICTIONARY/1.0"});
  });
  // A port nothing listens on: the whole path up to a failed download.
  ASSERT_EQ(p.text(p.setproxy, "127.0.0.1:1"), 1);
  everyfailurepoint("lexferry consult, failed download", [&] { return oneof(p.ask("hello world"), {"<null>"}); });
  // The stand-in service as a named proxy: download, work file, engine, answer.
  everyfailurepoint("lexferry setproxy", [&] { return p.text(p.setproxy, "127.0.0.1:" + port) == 1 ? "" : "not 1"; });
  ASSERT_EQ(p.text(p.setproxy, "127.0.0.1:" + port), 1);
  everyfailurepoint("lexferry consult", [&] { return oneof(p.ask("hello world"), {"<null>", "..."}); });
  EXPECT_EQ(p.unload(), 1);
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(MemoryFailure, SetupStoreReader) {
  // The setup tool's reader of the host's store: no value rather than a crash or a leak.
  const std::string store = "Name=Ondrel\r\nHWnd=4242\r\n\r\n";
  everyfailurepoint("store reader", [&] {
    char *value = around([&] { return storefindvalue(store.data(), store.size(), "HWnd"); });
    std::string got = value ? value : "<null>";
    std::free(value);
    return oneof(got, {"<null>", "4242"});
  });
}

}  // namespace
