// The translation plug-in: settings and substitution tables against the core, then both built
// libraries driven through their exports as the host drives them, against the stand-in
// translation service (directly, through tinyproxy, and through the system's proxy settings)
// and the test engines of testengine.cpp. Tests run with the build folder as the current
// directory; services/ there holds the fixtures' ports and the server's request log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codepage.h"
#include "dynlib.h"
#include "hostblock.h"
#include "lexferry.h"
#include "lexplatform.h"
#include "textutil.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

std::string native(std::string path) {   // '/' in a table becomes the platform's separator
  for (char &c : path)
    if (c == '/') c = kPathSeparator;
  return path;
}

std::string readall(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeall(const fs::path &p, const std::string &bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void setenvironment(const char *name, const char *value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value) setenv(name, value, 1); else unsetenv(name);
#endif
}

std::string sjis(const char *utf8) {
  std::string out;
  utf8toansi(utf8, std::strlen(utf8), out);
  return out;
}

bool sandboxed() { return std::getenv("ONDREL_SANDBOX") != nullptr; }

std::string serviceport(const char *service) {
  std::string p = readall(fs::path("services") / service / "port");
  while (!p.empty() && (p.back() == '\n' || p.back() == '\r')) p.pop_back();
  return p;
}

const lexbuild kJa2en = {"lexferry-ja2en", "JA%2CEN", LEXFERRY_SERVICE_HOST, LEXFERRY_CLIENT_ID};

const char kTranslate[] = "&translate=%E7%BF%BB%E8%A8%B3%E3%81%99%E3%82%8B";

// The error answers, byte for byte.
const std::string kNotFound = sjis("（zelrun.dllが見つからない）") + "\r\n";
const std::string kBroken = sjis("（zelrun.dllが壊れている）") + "\r\n";
const std::string kTooOld = sjis("（zelrun.dllのバージョンが古い）") + "\r\n";

// ---------------------------------------------------------------------------------------------
// Settings

TEST(LexferrySettings, LoadFoldersTable) {
  struct {
    std::string given, plugin, engine;
  } cases[] = {
      {"C:/Host/Plugin/lexferry/", "C:/Host/Plugin/lexferry", "C:/Host/Plugin"},
      {"C:/PLUGIN/a/plugin/b", "C:/PLUGIN/a/plugin/b", "C:/PLUGIN"},     // first match, case kept
      {"C:/Host/Plugin", "C:/Host/Plugin", "C:/Host/Plugin"},             // the mark ends the text
      // The mark counts only where it ends a folder name: the engine folder is the plug-in
      // folder or one of its parents, never a shorter name beside them.
      {"D:/tools/plugins/x", "D:/tools/plugins/x", "D:/tools/plugins/x"},
      {"C:/PluginHost/x/", "C:/PluginHost/x", "C:/PluginHost/x"},
      {"C:/PluginHost/Plugin/x", "C:/PluginHost/Plugin/x", "C:/PluginHost/Plugin"},   // a later one
      {"C:/Host/lexferry", "C:/Host/lexferry", "C:/Host/lexferry"},       // no mark
      {"C:/Host//", "C:/Host/", "C:/Host/"},                              // one separator only
      {"", "", ""},
      {"C:\x81/plugin/x", "C:\x81/plugin/x", "C:\x81/plugin/x"},          // mark hidden by a lead byte
      {"C:/\x82\xA0/Plugin/x", "C:/\x82\xA0/Plugin/x", "C:/\x82\xA0/Plugin"},
      {std::string("C:/a\0/b", 7), "C:/a", "C:/a"},                       // used up to a zero byte
  };
  for (const auto &c : cases) {
    lexsettings s;
    std::string given = native(c.given);
    lexsettempfolder(s, "elsewhere", 9);
    lexload(s, given.data(), given.size());
    EXPECT_TRUE(s.loaded);
    EXPECT_EQ(s.pluginfolder, native(c.plugin)) << c.given;
    EXPECT_EQ(s.enginefolder, native(c.engine)) << c.given;
    EXPECT_EQ(s.tempfolder, native(c.plugin)) << "load resets the temp folder";
  }
#ifdef _WIN32
  // A slash ends a folder name on Windows as well.
  EXPECT_EQ(enginefolderof("C:\\Host\\Plugin/lexferry"), "C:\\Host\\Plugin");
#endif
}

TEST(LexferrySettings, TrailByteIsNoSeparator) {
  // "ソ" is 0x83 0x5C: its second byte is a backslash's value but no separator.
  std::string folder = std::string("C:") + kPathSeparator + "\x83\x5C";
  EXPECT_EQ(withoutseparator(folder), folder);
  EXPECT_EQ(withoutseparator(folder + kPathSeparator), folder);
}

TEST(LexferrySettings, ProxyStatesAndUnload) {
  lexsettings s;
  s.debug = 1;
  lexsetproxy(s, "127.0.0.1:8080", 14);
  EXPECT_TRUE(s.haveproxy);
  EXPECT_EQ(s.proxy, "127.0.0.1:8080");
  lexsetproxy(s, nullptr, 0);
  EXPECT_TRUE(s.haveproxy);
  EXPECT_EQ(s.proxy, "");
  lexsetproxy(s, nullptr, -1);
  EXPECT_FALSE(s.haveproxy);
  lexload(s, "x", 1);
  lexsetproxy(s, "p", 1);
  lexunload(s);
  EXPECT_FALSE(s.loaded);
  EXPECT_FALSE(s.haveproxy);
  EXPECT_TRUE(s.pluginfolder.empty() && s.enginefolder.empty() && s.tempfolder.empty());
  EXPECT_EQ(s.debug, 1) << "unload keeps the debug flag";
}

// ---------------------------------------------------------------------------------------------
// Substitution list

std::string substituted(const std::string &list, const std::string &text) {
  fs::path file = fs::temp_directory_path() / "lexferry-rules.txt";
  writeall(file, list);
  std::FILE *f = std::fopen(file.string().c_str(), "r");
  EXPECT_TRUE(f != nullptr);
  int capacity = static_cast<int>(text.size());
  char *buffer = static_cast<char *>(std::malloc(text.size() + 1));
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  applyrules(f, buffer, capacity);
  std::fclose(f);
  std::string out = buffer;
  EXPECT_GE(capacity, static_cast<int>(out.size()));
  std::free(buffer);
  fs::remove(file);
  return out;
}

TEST(LexferrySubstitution, RulesTable) {
  const std::string piece = "q,Q" + std::string(124, '-');   // exactly 127 bytes
  struct {
    std::string list, text, expected;
  } cases[] = {
      {"colour,color\n#x,y\n", "colour x", "color x"},          // rule, then a comment
      {",abc\n", "abc", "abc"},                                  // empty search text
      {"b,\n", "abcb", "ac"},                                    // empty replacement deletes
      {"ab,b\nb,c\n", "ab", "c"},                                // rules in file order
      {"no comma here\n", "no comma here", "no comma here"},
      {"a,b,c\n", "xa", "xb,c"},                                 // further commas belong to it
      {"a ,  b\n", "a a", "  ba"},                               // spaces are kept
      {"a,b\r\n", "a", "b"},                                     // the line end is not taken
      {"a,b", "a", "b"},                                         // last line without line end
      {piece + "a,b\n", "qa", "Q" + std::string(124, '-') + "b"},   // 127-byte pieces
      {"#" + std::string(126, 'z') + "a,b\n", "a", "b"},         // comment piece, then a rule
      {"\\,/\n", "\x83\x5C\\", "\x83\x5C/"},                     // "ソ" hides its 0x5C
  };
  for (const auto &c : cases) EXPECT_EQ(substituted(c.list, c.text), c.expected) << c.list;
}

TEST(LexferrySubstitution, RunawayGrowthStops) {
  // Each "a,aa" doubles the text: the rules stop before the text passes 64 MiB.
  fs::path file = fs::temp_directory_path() / "lexferry-runaway.txt";
  std::string list;
  for (int i = 0; i < 40; ++i) list += "a,aa\n";
  writeall(file, list);
  std::FILE *f = std::fopen(file.string().c_str(), "r");
  ASSERT_TRUE(f != nullptr);
  int capacity = 1;
  char *buffer = static_cast<char *>(std::malloc(2));
  std::memcpy(buffer, "a", 2);
  EXPECT_FALSE(applyrules(f, buffer, capacity));
  EXPECT_EQ(std::strlen(buffer), std::size_t(64) << 20);
  std::fclose(f);
  std::free(buffer);
  fs::remove(file);
}

TEST(LexferrySubstitution, MissingListKeepsTheBlock) {
  char *text = hostalloc(4);
  std::memcpy(text, "abc", 4);
  char *out = substitute((fs::temp_directory_path() / "lexferry-no-such-folder").string(), text);
  EXPECT_EQ(out, text);
  EXPECT_STREQ(out, "abc");
  hostfree(out);
}

// ---------------------------------------------------------------------------------------------
// Request and page conversion

TEST(LexferryRequest, UrlHasFiveKeysInOrder) {
  EXPECT_EQ(translationurl(kJa2en, "a+b"),
            std::string("http://") + LEXFERRY_SERVICE_HOST + "/amitext/indexUTF8.jsp?c_id=" +
                LEXFERRY_CLIENT_ID + "&lang=JA&langpair=JA%2CEN&sourceText=a+b" + kTranslate);
}

TEST(LexferryRequest, PageConversionTable) {
  struct {
    std::string page, work;
  } cases[] = {
      {"", std::string(1, '\0')},                                // empty page: one zero byte
      {"abc", std::string("abc\0", 4)},
      {"\xE6\x97\xA5\xE6\x9C\xAC", std::string("\x93\xFA\x96\x7B\0", 5)},   // 日本
      {"\xE2\x91\xA0", std::string("\x87\x40\0", 3)},             // ① is in code page 932
      {"\xE2\x82\xAC!", std::string("?!\0", 3)},                  // € is not
      {"\xF0\x9F\x99\x82", std::string("??\0", 3)},               // beyond U+FFFF: two units
      {"a\xFF" "b", std::string("a?b\0", 4)},                     // malformed UTF-8
      {std::string("ab\0cd", 5), std::string("ab\0", 3)},         // up to the first zero byte
      // C1 controls and private use: ・ on every build (Windows would write 0x80, 0xA0,
      // 0xFD-0xFF and 0xF040-0xF9FC, which read back as those very characters).
      {"a\xC2\x80" "b\xC2\x85\xC2\x9F", std::string("a\x81\x45" "b\x81\x45\x81\x45\0", 9)},
      {"\xEF\xA3\xB0\xEF\xA3\xB1\xEF\xA3\xB3", std::string("\x81\x45\x81\x45\x81\x45\0", 7)},
      {"\xEE\x80\x80\xEE\x9D\x97\xEF\xA3\xBF", std::string("\x81\x45\x81\x45\x81\x45\0", 7)},
      {"\xF3\xB0\x80\x80\xF4\x8F\xBF\xBD", std::string("\x81\x45\x81\x45\0", 5)},   // planes 15, 16
      {"\xC2\xA0\xC2\xA7\xEF\xA4\x80", std::string("?\x81\x98?\0", 5)},   // NBSP, section sign, U+F900
      {"\xC2\x80\xC2", std::string("\x81\x45?\0", 4)},             // cut off after one
  };
  for (const auto &c : cases) {
    std::string work;
    ASSERT_TRUE(convertpage(c.page.data(), c.page.size(), work));
    EXPECT_EQ(work, c.work) << c.page;
  }
}

TEST(LexferryRequest, AnsiToUtf8) {
  std::string out;
  ASSERT_TRUE(ansitoutf8("\x82\xA0 a\x83\x41", 6, out));
  EXPECT_EQ(out, "\xE3\x81\x82 a\xE3\x82\xA2");   // あ a ア
}

// ---------------------------------------------------------------------------------------------
// The built libraries, driven through their exports

struct build {
  const char *name, *langpair;
};
const build kBuilds[] = {{"lexferry-ja2en", "JA%2CEN"}, {"lexferry-en2ja", "EN%2CJA"}};

typedef int (*loadfn)(char *, long);
typedef int (*unloadfn)();
typedef char *(*getversionfn)(long *);
typedef int (*setdebugfn)(char);
typedef int (*textfn)(char *, long);
typedef char *(*consultfn)(char *, long *);

// One loaded plug-in library and a host folder tree for it: TREE/Host/Plugin/lexferry is the
// plug-in folder, TREE/Host/Plugin the engine folder.
class Plugin {
 public:
  explicit Plugin(const char *name, const char *engine = "good") : m_name(name) {
    // Named after the running test: CTest runs the cases in parallel processes.
    static int serial = 0;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_tree = fs::temp_directory_path() /
             ("lexferry-" + std::string(info ? info->name() : "x") + "-" + name + "-" + std::to_string(++serial));
    fs::remove_all(m_tree);
    m_folder = m_tree / "Host" / "Plugin" / "lexferry";
    fs::create_directories(m_folder);
    if (engine) fs::copy_file(fs::path("tests/lexferry/engines") / engine / "zelrun.dll",
                              m_tree / "Host" / "Plugin" / "zelrun.dll");
    std::string why;
    m_lib = dynopen((std::string("lexferry/") + name + ".dll").c_str(), &why);
    EXPECT_TRUE(m_lib != nullptr) << why;
    load = reinterpret_cast<loadfn>(dynsym(m_lib, "load"));
    unload = reinterpret_cast<unloadfn>(dynsym(m_lib, "unload"));
    getversion = reinterpret_cast<getversionfn>(dynsym(m_lib, "getversion"));
    setdebug = reinterpret_cast<setdebugfn>(dynsym(m_lib, "setdebug"));
    settempfolder = reinterpret_cast<textfn>(dynsym(m_lib, "settempfolder"));
    setproxy = reinterpret_cast<textfn>(dynsym(m_lib, "setproxy"));
    consultfn_ = reinterpret_cast<consultfn>(dynsym(m_lib, "consult"));
    setenvironment("ZELRUN_RECORD", recordpath().string().c_str());
  }
  ~Plugin() {
    setenvironment("ZELRUN_RECORD", nullptr);
    if (m_lib) dynclose(m_lib);
    std::error_code ec;
    fs::remove_all(m_tree, ec);
  }

  fs::path tree() const { return m_tree; }
  fs::path folder() const { return m_folder; }
  fs::path enginefolder() const { return m_tree / "Host" / "Plugin"; }
  fs::path recordpath() const { return m_tree / "record.txt"; }
  std::string record() const { return readall(recordpath()); }
  fs::path workfile() const { return m_folder / m_name; }

  int call(textfn f, const std::string &text) {
    char *block = hostalloc(text.size());
    if (!text.empty()) std::memcpy(block, text.data(), text.size());
    return f(block, static_cast<long>(text.size()));
  }
  void loadhere() { call(load, m_folder.string() + kPathSeparator); }
  void proxy(const std::string &text) { call(setproxy, text); }
  void standin() { proxy("127.0.0.1:" + serviceport("lexferry-web")); }

  // consult with text; the answer's bytes, or "<null>".
  std::string consult(const std::string &text, long *lenout = nullptr) {
    char *block = hostalloc(text.size());
    if (!text.empty()) std::memcpy(block, text.data(), text.size());
    long len = static_cast<long>(text.size());
    char *answer = consultfn_(block, &len);
    if (lenout) *lenout = len;
    if (!answer) return "<null>";
    std::string out(answer, static_cast<std::size_t>(len));
    hostfree(answer);
    return out;
  }

  loadfn load;
  unloadfn unload;
  getversionfn getversion;
  setdebugfn setdebug;
  textfn settempfolder, setproxy;
  consultfn consultfn_;

 private:
  std::string m_name;
  fs::path m_tree, m_folder;
  void *m_lib = nullptr;
};

// The request line that the stand-in logged for this source text, or "".
std::string requestfor(const std::string &encodedsource, std::string *agent = nullptr) {
  std::string log = readall(fs::path("services") / "lexferry-web" / "requests.log");
  std::string needle = "&sourceText=" + encodedsource + "&translate=";
  std::size_t at = log.find(needle);
  if (at == std::string::npos) return "";
  std::size_t begin = log.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  std::size_t end = log.find('\n', at);
  std::string line = log.substr(begin, end - begin);
  // WinInet under Wine names the default port in the absolute form: the same request.
  std::string host = std::string("http://") + LEXFERRY_SERVICE_HOST;
  if (line.find(host + ":80/") != std::string::npos) line.erase(line.find(host) + host.size(), 3);
  if (agent) {
    std::size_t ua = log.find("\nUser-Agent: ", end - 1);
    std::size_t blank = log.find("\n\n", end - 1);
    *agent = ua < blank ? log.substr(ua + 13, log.find('\n', ua + 1) - ua - 13) : "";
  }
  return line;
}

std::string expectedline(const build &b, const std::string &encoded) {
  return std::string("GET http://") + LEXFERRY_SERVICE_HOST + "/amitext/indexUTF8.jsp?c_id=" +
         LEXFERRY_CLIENT_ID + "&lang=JA&langpair=" + b.langpair + "&sourceText=" + encoded +
         kTranslate + " HTTP/1.1";
}

// The work file of the stand-in's general page, as both platforms make it.
std::string standinworkfile() {
  std::string page = readall(fs::path(LEXFERRY_STANDIN) / "amitext" / "indexUTF8.jsp" / "index");
  std::string work;
  convertpage(page.data(), page.size(), work);
  return work;
}

std::string cwd() { return fs::current_path().string(); }

TEST(LexferryExports, VersionAndDebug) {
  for (const build &b : kBuilds) {
    Plugin p(b.name);
    long len = -5;
    char *v = p.getversion(&len);
    ASSERT_EQ(len, 14);
    EXPECT_EQ(std::string(v, 14), "DICTIONARY/1.0");
    hostfree(v);
    EXPECT_EQ(p.setdebug(2), 1);
    EXPECT_EQ(p.setdebug(0), 0);
    EXPECT_EQ(p.setproxy(nullptr, -1), 1);   // no block to free at length -1 or 0
    EXPECT_EQ(p.setproxy(nullptr, 0), 1);
  }
}

TEST(LexferryExports, ConsultWithoutFoldersAnswersNothing) {
  Plugin p("lexferry-ja2en");
  p.standin();
  long len = -1;
  EXPECT_EQ(p.consult("unloaded0", &len), "<null>");
  EXPECT_EQ(len, 0);
  p.loadhere();
  EXPECT_EQ(p.unload(), 1);
  EXPECT_EQ(p.consult("unloaded1"), "<null>");
  EXPECT_EQ(requestfor("unloaded0"), "");
  EXPECT_EQ(requestfor("unloaded1"), "");
  EXPECT_TRUE(fs::is_empty(p.folder()));
}

TEST(LexferryExports, WholeConsultThroughTheStandin) {
  // あ is E3 81 82 in UTF-8: urlencode takes 0xE3 and 0x82 for lead bytes, so the space after
  // it is escaped as %20, the later one becomes "+".
  const std::string text = sjis("あ") + " a b-whole";
  const std::string encoded = "%E3%81%82%20a+b-whole";
  for (const build &b : kBuilds) {
    Plugin p(b.name);
    p.loadhere();
    p.standin();
    std::string before = cwd();
    std::string answer = p.consult(text + b.name);
    EXPECT_EQ(answer, standinworkfile()) << b.name;
    std::string agent;
    std::string name = b.name;
    EXPECT_EQ(requestfor(encoded + b.name, &agent), expectedline(b, encoded + name));
    EXPECT_EQ(agent, b.name);
    EXPECT_EQ(cwd(), before);
    std::string temp = p.folder().string();
    std::string work = (p.folder() / b.name).string();
    EXPECT_EQ(p.record(), "CalcZelVersion\nSetDebug 0\nSetTempFolder " + temp + "\nCalcZelMainV3 " +
                              temp + "|" + work + "|" + std::to_string(work.size()) + "|" + text +
                              b.name + "\n");
    EXPECT_FALSE(fs::exists(p.workfile())) << "work file deleted without the debug flag";
    EXPECT_FALSE(fs::exists(work + ".utf8")) << "no page file left";
  }
}

TEST(LexferryExports, SubstitutionListAndTempFolder) {
  Plugin p("lexferry-en2ja");
  p.loadhere();
  writeall(p.folder() / "correct.txt", "#colour,x\ncolour,color\n");
  fs::path temp = p.folder() / "work";
  fs::create_directories(temp);
  p.call(p.settempfolder, temp.string() + kPathSeparator);
  EXPECT_EQ(p.setdebug(7), 1);   // any non-zero byte: the engine is told 1
  p.standin();
  EXPECT_EQ(p.consult("colour-subst"), standinworkfile());
  EXPECT_NE(requestfor("color-subst"), "");
  EXPECT_NE(p.record().find("SetDebug 1\nSetTempFolder " + temp.string() + "\n"), std::string::npos);
  EXPECT_NE(p.record().find("|color-subst\n"), std::string::npos);
  // With the debug flag the work file stays, in the temp folder; the page file does not.
  EXPECT_EQ(readall(temp / "lexferry-en2ja"), standinworkfile());
  EXPECT_FALSE(fs::exists(temp / "lexferry-en2ja.utf8"));
  p.setdebug(0);
}

TEST(LexferryExports, EmptyTextAndEmptyPage) {
  Plugin p("lexferry-ja2en");
  p.loadhere();
  p.standin();
  // An empty text still asks; the stand-in's page for exactly that query is empty.
  std::string query = std::string("c_id=") + LEXFERRY_CLIENT_ID +
                      "&lang=JA&langpair=JA%2CEN&sourceText=" + kTranslate;
  fs::path pages = fs::path(LEXFERRY_PAGES) / "amitext" / "indexUTF8.jsp";
  fs::create_directories(pages);
  writeall(pages / query, "");
  long len = 0;
  EXPECT_EQ(p.consult("", &len), std::string(1, '\0'));
  EXPECT_EQ(len, 1);
  EXPECT_NE(requestfor(""), "");
  // A zero byte inside the host's text ends it.
  EXPECT_EQ(p.consult(std::string("zero-inside\0byte", 16)), standinworkfile());
  EXPECT_NE(requestfor("zero-inside"), "");
}

TEST(LexferryExports, ProxySettings) {
  const std::string web = "127.0.0.1:" + serviceport("lexferry-web");
  {
    // A real proxy in between.
    Plugin p("lexferry-ja2en");
    p.loadhere();
    p.proxy("127.0.0.1:" + serviceport("lexferry-proxy"));
    EXPECT_EQ(p.consult("via-tinyproxy"), standinworkfile());
    EXPECT_NE(requestfor("via-tinyproxy"), "");
  }
  {
    // Length -1: the system's settings, here the http_proxy variable.
    Plugin p("lexferry-ja2en");
    p.loadhere();
    setenvironment("http_proxy", ("http://" + web).c_str());
    p.setproxy(nullptr, -1);
    EXPECT_EQ(p.consult("via-system-settings"), standinworkfile());
    EXPECT_NE(requestfor("via-system-settings"), "");
    if (sandboxed()) {
      // Length 0: direct, although the system names a proxy: the service's name cannot be
      // resolved in the sandbox, so the download fails and there is no answer.
      p.setproxy(nullptr, 0);
      EXPECT_EQ(p.consult("direct-no-proxy"), "<null>");
      EXPECT_EQ(requestfor("direct-no-proxy"), "");
    }
    setenvironment("http_proxy", nullptr);
  }
}

TEST(LexferryRequest, DirectToTheService) {
  // Length 0 means direct, whatever the system names: with the service's address pointing at
  // the stand-in (a build setting), the request goes there in origin form.
  const std::string web = "127.0.0.1:" + serviceport("lexferry-web");
  const lexbuild direct = {"lexferry-ja2en", "JA%2CEN", web.c_str(), LEXFERRY_CLIENT_ID};
  lexsettings s;
  lexsetproxy(s, nullptr, 0);
  fs::path work = fs::temp_directory_path() / "lexferry-direct-work";
  setenvironment("http_proxy", "http://127.0.0.1:9");   // would fail if it were used
  ownfileid id;
  EXPECT_EQ(translationrequest(direct, s, work.string().c_str(), "direct-to-service", &id), 1);
  setenvironment("http_proxy", nullptr);
  EXPECT_EQ(readall(work), standinworkfile());
  EXPECT_FALSE(fs::exists(work.string() + ".utf8"));
  EXPECT_EQ(requestfor("direct-to-service"),
            std::string("GET /amitext/indexUTF8.jsp?c_id=") + LEXFERRY_CLIENT_ID +
                "&lang=JA&langpair=JA%2CEN&sourceText=direct-to-service" + kTranslate + " HTTP/1.1");
  fs::remove(work);
}

TEST(LexferryExports, FailedDownloadAnswersNothing) {
  Plugin p("lexferry-ja2en");
  p.loadhere();
  p.proxy("127.0.0.1:9");   // nothing listens there
  long len = 0;
  EXPECT_EQ(p.consult("refused", &len), "<null>");
  EXPECT_EQ(len, static_cast<long>(p.workfile().string().size())) << "still the work path's length";
  EXPECT_EQ(p.record(), "") << "the engine is not loaded";
  EXPECT_TRUE(fs::is_empty(p.folder())) << "neither work file nor page file is left";
}

TEST(LexferryExports, EngineOutcomesTable) {
  struct {
    const char *engine;    // null: no engine anywhere
    std::string answer;    // "<work>": the work file through the engine
    const char *record;
  } cases[] = {
      {"good", "<work>", "CalcZelVersion\nSetDebug 0\nSetTempFolder *\nCalcZelMainV3 *"},
      {"minimum", "<work>", "CalcZelVersion\nSetDebug 0\nSetTempFolder *\nCalcZelMainV3 *"},
      {"newest", "<work>", "CalcZelVersion\nSetDebug 0\nSetTempFolder *\nCalcZelMainV3 *"},
      {"old", kTooOld, "CalcZelVersion\n"},
      {"nomain", kBroken, "CalcZelVersion\nSetDebug 0\nSetTempFolder *"},
      {"noversion", kBroken, ""},
      {"nooptional", "<work>", "CalcZelVersion\nCalcZelMainV3 *"},
      {"nullanswer", "<null>", "CalcZelVersion\nSetDebug 0\nSetTempFolder *\nCalcZelMainV3 *"},
      {nullptr, kNotFound, ""},
#ifdef LEXFERRY_FOREIGN_ENGINE
      // Only an engine of the other architecture (a mixed install): it cannot be loaded.
      {"foreign", kNotFound, ""},
#endif
  };
  for (const auto &c : cases) {
    const char *name = c.engine ? c.engine : "none";
    Plugin p("lexferry-ja2en", c.engine);
    p.loadhere();
    p.standin();
    std::string before = cwd();
    long len = 0;
    std::string answer = p.consult(std::string("engine-") + name, &len);
    EXPECT_EQ(answer, c.answer == "<work>" ? standinworkfile() : c.answer) << name;
    if (answer != "<null>") {
      EXPECT_EQ(len, static_cast<long>(answer.size())) << name;
    }
    EXPECT_EQ(cwd(), before) << name;
    EXPECT_FALSE(fs::exists(p.workfile())) << name;
    // The record, with each line's argument replaced by "*".
    std::string rec, line;
    std::istringstream in(p.record());
    while (std::getline(in, line)) {
      std::size_t sp = line.find(' ');
      if (sp != std::string::npos && line.rfind("SetDebug", 0) != 0) line = line.substr(0, sp) + " *";
      rec += line + "\n";
    }
    std::string expected = c.record;
    if (!expected.empty() && expected.back() != '\n') expected += "\n";
    EXPECT_EQ(rec, expected) << name;
  }
}

fs::path testengine(const char *variant) {
  return fs::absolute(fs::path("tests/lexferry/engines") / variant / "zelrun.dll").make_preferred();
}

TEST(LexferryExports, PlantedEnginesAreNeverLoaded) {
  // Another user's engine, which records that it was loaded the moment it is, lies in the
  // current directory, in a PATH folder (where the bare name's search on Windows once looked)
  // and in "plugin" beside the folder "plugins-of-alice" that holds the plug-in (once cut to
  // that). The engine folder is the plug-in folder itself: its engine answers, and without
  // one the answer is "not found"; the planted ones are never even loaded.
  for (bool real : {true, false}) {
    Plugin p("lexferry-ja2en", nullptr);
    fs::path shared = p.tree() / "shared", folder = shared / "plugins-of-alice" / "lexferry";
    fs::path here = p.tree() / "cwd", pathfolder = p.tree() / "path";
    fs::create_directories(folder);
    for (const fs::path &d : {shared / "plugin", here, pathfolder}) {
      fs::create_directories(d);
      fs::copy_file(testengine("attacker"), d / "zelrun.dll");
    }
    if (real) fs::copy_file(testengine("good"), folder / "zelrun.dll");
    p.call(p.load, folder.string() + kPathSeparator);
    p.standin();

    const char *oldpath = std::getenv("PATH");
    std::string keptpath = oldpath ? oldpath : "";
#ifdef _WIN32
    setenvironment("PATH", (pathfolder.string() + ";" + keptpath).c_str());
#else
    setenvironment("PATH", (pathfolder.string() + ":" + keptpath).c_str());
#endif
    std::string before = cwd();
    fs::current_path(here);
    long len = 0;
    std::string answer = p.consult("planted-engines", &len);
    fs::current_path(before);
    setenvironment("PATH", oldpath ? keptpath.c_str() : nullptr);

    EXPECT_EQ(p.record().find("ATTACKER"), std::string::npos) << p.record();
    if (real) {
      EXPECT_EQ(answer, standinworkfile());
      EXPECT_EQ(p.record().rfind("CalcZelVersion\n", 0), 0u) << p.record();
    } else {
      EXPECT_EQ(answer, kNotFound);
    }
  }
}

TEST(LexferryExports, EngineAlreadyInTheProcess) {
  // The host program has loaded an engine itself: that one answers (none lies in the engine
  // folder), and the plug-in drops only the reference it took, leaving the host's.
  Plugin p("lexferry-ja2en", nullptr);
  p.loadhere();
  p.standin();
  std::string why;
  void *hosts = dynopen(testengine("good").string().c_str(), &why);
  ASSERT_TRUE(hosts != nullptr) << why;
  EXPECT_EQ(p.consult("engine-in-process"), standinworkfile());
  EXPECT_NE(p.record().find("CalcZelMainV3 "), std::string::npos) << p.record();
  void *again = dynopeninstalled("zelrun.dll");
  EXPECT_TRUE(again != nullptr) << "the host's engine is still loaded";
  dynclose(again);
  dynclose(hosts);
  again = dynopeninstalled("zelrun.dll");
  EXPECT_TRUE(again == nullptr) << "a reference was left behind";
  dynclose(again);
}

}  // namespace
