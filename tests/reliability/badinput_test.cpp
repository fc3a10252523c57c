// Bad input at every export, through the same calls a host makes: lengths no block can have,
// embedded NUL bytes, huge requests, overlong server texts and folders, broken substitution
// lists. Every case must end with its specified answer and write nothing outside the folders
// the plug-in owns (checked against a snapshot of a scratch tree). Leaks are caught by the
// sanitizer build and by the long run under memcheck.
//
// A length larger than the block it describes cannot be guarded: the host contract makes
// the length the block's true size, and no plug-in can see a block's end. A host that passes
// such a length reads (or makes us read) past its own block; no case here does that.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "plugins.h"

namespace fs = std::filesystem;

namespace {

// A scratch tree and what lies in it, so a case can tell what it wrote.
class scratch {
 public:
  explicit scratch(const std::string &name) {
    m_root = fs::temp_directory_path() / ("ondrel-badinput-" + name);
    fs::remove_all(m_root);
    fs::create_directories(m_root / "plugin");
    fs::create_directories(m_root / "temp");
  }
  ~scratch() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  fs::path root() const { return m_root; }
  std::string folder(const char *sub) const { return (m_root / sub).string(); }
  std::map<std::string, std::uintmax_t> snapshot() const {
    std::map<std::string, std::uintmax_t> files;
    for (const auto &e : fs::recursive_directory_iterator(m_root))
      files[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
    return files;
  }

 private:
  fs::path m_root;
};

const std::string k400 = "SAORI/1.0 400 Bad Request\r\n\r\n";
const std::string k200 = "SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\n";
const std::string k200utf8 = "SAORI/1.0 200 OK\r\nCharset: UTF-8\r\n";
const std::string kNG = k200 + "Result: NG\r\n\r\n";
const std::string kNGutf8 = k200utf8 + "Result: NG\r\n\r\n";

std::string execute(const std::string &command, const std::string &argument,
                    const char *charset = "Shift_JIS") {
  return std::string("EXECUTE SAORI/1.0\r\nCharset: ") + charset + "\r\nArgument0: " + command +
         "\r\nArgument1: " + argument + "\r\n\r\n";
}
std::string repeat(const std::string &piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}
std::string utf8(const std::string &command, const std::string &argument) {
  return execute(command, argument, "UTF-8");
}

// One row of a SAORI plug-in's table: the host block's bytes, the length the host passes, and
// the whole answer (or a word the test reads, where the answer depends on the machine).
struct saoricase {
  const char *what;
  std::string bytes;
  long len;
  std::string answer;
};

TEST(BadInput, Timewell) {
  saori p(TIMEWELL_PATH);
  ASSERT_NE(p.lib, nullptr);
  scratch tree("timewell");
  auto before = tree.snapshot();
  std::string folder = tree.folder("plugin");
  EXPECT_EQ(p.folder(folder), 1);

  const saoricase cases[] = {
      {"length 0", "GET Version", 0, k400},
      {"length -1", "GET Version", -1, k400},
      {"length INT_MIN", "GET Version", INT_MIN, k400},
      {"embedded NUL before the arguments", std::string("EXECUTE\0\r\nArgument0: Check\r\nArgument1: x\r\n", 43), LONG_MAX, k400},
      {"10 KB server text", execute("Check", std::string(10240, 'h')), LONG_MAX, kNG},
      {"100-character port", execute("Set", "127.0.0.1:" + std::string(100, '7')), LONG_MAX, kNG},
      {"empty server text", execute("Set", ""), LONG_MAX, kNG},
      // Authenticated time: texts refused before anything is sent.
      {"10 KB nts:// host", execute("Check", "nts://" + std::string(10240, 'h')), LONG_MAX, kNG},
      {"nts:// without a host", execute("Set", "nts://"), LONG_MAX, kNG},
      {"nts:// with a 100-character port", execute("Check", "nts://127.0.0.1:" + std::string(100, '7')), LONG_MAX, kNG},
      {"nts:// with binary bytes", execute("Check", std::string("nts://\x01\x80\xff", 9)), LONG_MAX, kNG},
      {"1 MB request", "EXECUTE SAORI/1.0\r\nX: " + std::string(1 << 20, 'x') + "\r\nArgument0: Check\r\n", LONG_MAX, k400},
      {"garbage bytes", std::string("\xff\xfe\x00\x81\r\n\r\n", 8), LONG_MAX, k400},
      // Hosts that write UTF-8.
      {"UTF-8, 10 KB of kana", utf8("Check", repeat("\xE3\x81\x82", 3413)), LONG_MAX, kNGutf8},
      {"UTF-8, emoji server text", utf8("Check", "\xF0\x9F\x95\x92.example"), LONG_MAX, k400},
      {"UTF-8, emoji command", utf8("Set\xF0\x9F\x95\x92", "127.0.0.1"), LONG_MAX, k400},
      {"UTF-8 label, Shift_JIS server text", utf8("Set", "\x83\x5C\x95\x5C"), LONG_MAX, kNG},
      {"UTF-8 label, cut inside a character", "EXECUTE\r\nCharset: UTF-8\r\nArgument0: Set\r\nArgument1: \xE3\x81", LONG_MAX, kNG},
      {"UTF-8 label, overlong NUL", utf8("Set", "\xC0\x80"), LONG_MAX, kNG},
  };
  for (const auto &c : cases) {
    std::string got = p.ask(c.bytes, c.len);
    // Without a connection the exchange is not tried at all.
    if (got == k200 + "Result: ERR_CONNECT\r\n\r\n" && c.answer == kNG) continue;
    if (got == k200utf8 + "Result: ERR_CONNECT\r\n\r\n" && c.answer == kNGutf8) continue;
    EXPECT_EQ(got, c.answer) << c.what;
  }
  EXPECT_EQ(p.unload(), 1);
  EXPECT_EQ(tree.snapshot(), before) << "a file was written or removed";
}

TEST(BadInput, Sumfetch) {
  saori p(SUMFETCH_PATH);
  ASSERT_NE(p.lib, nullptr);
  scratch tree("sumfetch");
  std::string plugin = tree.folder("plugin") + "/";
  const std::string calc = execute("Calc", "1+1");
  const std::string errdownload = k200 + "Result: ERR_DOWNLOAD\r\n\r\n";
  const std::string errconnect = k200 + "Result: ERR_CONNECT\r\n\r\n";
  auto failed = [&](const std::string &got) { return got == errdownload || got == errconnect; };
  auto failedutf8 = [&](const std::string &got) {
    return got == k200utf8 + "Result: ERR_DOWNLOAD\r\n\r\n" || got == k200utf8 + "Result: ERR_CONNECT\r\n\r\n";
  };

  // Plug-in folders where the temporary file cannot be made: no request, no file anywhere.
  auto before = tree.snapshot();
  std::string regular = tree.folder("temp") + "/file";
  std::ofstream(regular) << "x";
  before = tree.snapshot();
  for (std::string folder : {tree.folder("missing") + "/", regular + "/", plugin + std::string(5000, 'd') + "/"}) {
    EXPECT_EQ(p.folder(folder), 1);
    EXPECT_EQ(p.ask(execute("SetProxy", "127.0.0.1:1")), "SAORI/1.0 204 No Content\r\n\r\n");
    EXPECT_TRUE(failed(p.ask(calc))) << folder.size();
    EXPECT_EQ(tree.snapshot(), before) << folder.size();
  }

  ASSERT_EQ(p.folder(plugin), 1);
  EXPECT_EQ(p.ask(execute("SetProxy", "127.0.0.1:1")), "SAORI/1.0 204 No Content\r\n\r\n");
  // Answer "fail": ERR_DOWNLOAD (or ERR_CONNECT without a connection); "fail in UTF-8": the
  // same labelled UTF-8.
  const saoricase cases[] = {
      {"length 0", calc, 0, k400},
      {"length -1", calc, -1, k400},
      {"length INT_MIN", calc, INT_MIN, k400},
      {"embedded NUL in the expression", execute("Calc", std::string("1\0+1", 4)), LONG_MAX, "fail"},
      {"1 MB expression", execute("Calc", std::string(1 << 20, '9')), LONG_MAX, "fail"},
      {"10 KB proxy text", execute("SetProxy", std::string(10240, 'p')), LONG_MAX, "SAORI/1.0 204 No Content\r\n\r\n"},
      {"calc through the 10 KB proxy", calc, LONG_MAX, "fail"},
      {"lower-case command", execute("calc", "1+1"), LONG_MAX, k400},
      {"UTF-8, 1 MB of kanji", utf8("Calc", repeat("\xE6\xBC\xA2", (1 << 20) / 3)), LONG_MAX, "fail in UTF-8"},
      {"UTF-8, embedded NUL", utf8("Calc", std::string("\xE3\x81\x82\0\xF0\x9F\x98\x80", 8)), LONG_MAX, "fail in UTF-8"},
      {"UTF-8, emoji expression", utf8("Calc", "1+\xF0\x9F\x98\x80"), LONG_MAX, k400},
      {"UTF-8, yen sign", utf8("Calc", "1\xC2\xA5" "2"), LONG_MAX, k400},
      {"UTF-8, wave dash", utf8("Calc", "1\xE3\x80\x9C" "2"), LONG_MAX, "fail in UTF-8"},
      {"UTF-8 label, Shift_JIS expression", utf8("Calc", "\x82\xA0"), LONG_MAX, "fail"},
      {"UTF-8 proxy text with emoji", utf8("SetProxy", "\xF0\x9F\x98\x80:8080"), LONG_MAX, k400},
  };
  for (const auto &c : cases) {
    std::string got = p.ask(c.bytes, c.len);
    if (c.answer == "fail in UTF-8") {
      EXPECT_TRUE(failedutf8(got)) << c.what << ": " << got;
    } else if (c.answer == "fail") {
      EXPECT_TRUE(failed(got)) << c.what << ": " << got;
    } else {
      EXPECT_EQ(got, c.answer) << c.what;
    }
  }
  // The only file it may leave is its own temporary file, in its own folder, empty.
  auto after = tree.snapshot();
  after.erase((tree.root() / "plugin" / "sumfetch.$$$").string());
  EXPECT_EQ(after, before);
  EXPECT_EQ(p.unload(), 1);
}

TEST(BadInput, Sjistext) {
  saori p(SJISTEXT_PATH);
  ASSERT_NE(p.lib, nullptr);
  scratch tree("sjistext");
  auto before = tree.snapshot();
  EXPECT_EQ(p.folder(tree.folder("plugin")), 1);
  auto result = [](const std::string &value) { return k200 + "Result: " + value + "\r\n\r\n"; };
  const std::string mb(1 << 20, 'a');
  std::string kana;   // 1 MB of double-byte characters whose second byte is 0x5C
  for (int i = 0; i < (1 << 19); ++i) kana += "\x83\x5C";

  const saoricase cases[] = {
      {"length 0", execute("Length", "abc"), 0, k400},
      {"length -1", execute("Length", "abc"), -1, k400},
      {"length INT_MIN", execute("Length", "abc"), INT_MIN, k400},
      {"embedded NUL ends the text", execute("Length", std::string("ab\0cd", 5)), LONG_MAX, result("2")},
      {"1 MB text", execute("Length", mb), LONG_MAX, result("1048576")},
      {"1 MB of double-byte characters", execute("Length", kana), LONG_MAX, result("524288")},
      {"1 MB ending in a lone lead byte", execute("FullWidth", mb + "\x82"), LONG_MAX, k400},
      {"substring of 1 MB", execute("Substring", "1048575,999999999," + mb), LONG_MAX, result("a")},
      {"1 MB start", execute("Substring", mb + ",1,abc"), LONG_MAX, k400},
      {"garbage bytes", std::string("\xff\xfe\x00\x81\r\n\r\n", 8), LONG_MAX, k400},
  };
  for (const auto &c : cases) EXPECT_EQ(p.ask(c.bytes, c.len), c.answer) << c.what;
  EXPECT_EQ(p.unload(), 1);
  EXPECT_EQ(tree.snapshot(), before) << "a file was written or removed";
}

TEST(BadInput, Lexferry) {
  dictionary p(LEXFERRY_PATH);
  ASSERT_NE(p.lib, nullptr);
  scratch tree("lexferry");
  std::string plugin = tree.folder("plugin"), temp = tree.folder("temp");

  // Before load there are no folders: no answer, nothing written.
  EXPECT_EQ(p.ask("hello"), "<null>");
  for (long bad : {0L, -1L, static_cast<long>(INT_MIN)}) {
    EXPECT_EQ(p.text(p.load, plugin, bad), 1) << bad;
    EXPECT_EQ(p.ask("hello"), "<null>") << "load with length " << bad;
  }
  ASSERT_EQ(p.text(p.load, plugin), 1);
  EXPECT_EQ(p.text(p.settempfolder, temp), 1);
  EXPECT_EQ(p.text(p.settempfolder, temp, -1), 1);          // ignored: the folder stays
  // A port nothing listens on: every request fails at once, which is the answer under test.
  EXPECT_EQ(p.text(p.setproxy, "127.0.0.1:1"), 1);
  EXPECT_EQ(p.setdebug(0), 0);
  auto before = tree.snapshot();

  struct {
    const char *what;
    std::string list;   // correct.txt; empty: none
    std::string text;
    long len;
  } cases[] = {
      {"length 0", "", "hello", 0},
      {"length -1", "", "hello", -1},
      {"length INT_MIN", "", "hello", INT_MIN},
      {"embedded NUL", "", std::string("he\0llo", 6), LONG_MAX},
      {"1 MB text", "", std::string(1 << 20, 'a'), LONG_MAX},
      {"binary list", std::string("\0\xff\r\n,\x81\n#\xfe,\0x\r\n", 14), "hello", LONG_MAX},
      {"1 MB list", std::string(1 << 20, 'z') + ",y\r\n", "hello", LONG_MAX},
      {"list without line ends", std::string(4096, ','), "hello", LONG_MAX},
  };
  for (const auto &c : cases) {
    fs::remove(tree.root() / "plugin" / "correct.txt");
    if (!c.list.empty()) std::ofstream(tree.root() / "plugin" / "correct.txt", std::ios::binary) << c.list;
    auto expected = tree.snapshot();
    EXPECT_EQ(p.ask(c.text, c.len), "<null>") << c.what;   // the request cannot succeed
    EXPECT_EQ(tree.snapshot(), expected) << c.what << ": a file was left behind";
  }
  fs::remove(tree.root() / "plugin" / "correct.txt");

  // Temp folders it cannot write into: no answer, nothing written anywhere.
  for (std::string bad : {temp + "/missing/deeper", temp + "/" + std::string(5000, 'd')}) {
    EXPECT_EQ(p.text(p.settempfolder, bad), 1);
    EXPECT_EQ(p.ask("hello"), "<null>") << bad.size();
  }
  EXPECT_EQ(tree.snapshot(), before);
  EXPECT_EQ(p.unload(), 1);
  EXPECT_EQ(p.ask("hello"), "<null>") << "after unload";
}

}  // namespace
