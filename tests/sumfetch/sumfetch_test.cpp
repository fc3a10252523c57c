// The calculator plug-in below its exports: what load keeps, what "SetProxy" sets, the
// answers of the frame around "Calc", the URL a "Calc" asks for, and the extraction of the
// answer from result pages (fixture pages in extract/, and generated pages for long lines).
// The downloads themselves are tested end to end through pluginhost (e2e).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "connected.h"
#include "extract.h"
#include "saori.h"
#include "sumfetch.h"

namespace {

std::string hostpath(const std::string &path) {
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') return "Z:" + path;
#endif
  return path;
}

bool exists(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

std::string execute(const std::string &command, const std::string *argument) {
  std::string r = "EXECUTE SAORI/1.0\r\nCharset: Shift_JIS\r\nArgument0: " + command + "\r\n";
  if (argument) r += "Argument1: " + *argument + "\r\n";
  return r + "\r\n";
}

std::string answer(sumfetchsettings &s, const std::string &request) {
  return saorianswer(request.c_str(), sumfetchdispatch, &s);
}

const std::string kNoContent = "SAORI/1.0 204 No Content\r\n\r\n";
const std::string kBadRequest = "SAORI/1.0 400 Bad Request\r\n\r\n";

TEST(Sumfetch, LoadKeepsTheFolderWithOneSeparator) {
  const std::string sep(1, folderseparator());
  struct {
    std::string folder, temppath;
  } cases[] = {
      {"plugins", "plugins" + sep + "sumfetch.$$$"},
      {"plugins" + sep, "plugins" + sep + "sumfetch.$$$"},
      {"a" + sep + sep, "a" + sep + sep + "sumfetch.$$$"},   // only a missing one is added
      {".", "." + sep + "sumfetch.$$$"},
      {"", "sumfetch.$$$"},                                    // the current folder, not the root
      {std::string("dir\0junk", 8), "dir" + sep + "sumfetch.$$$"},   // the text ends at a NUL
  };
  for (const auto &c : cases) {
    sumfetchsettings s;
    sumfetchload(s, c.folder.data(), static_cast<long>(c.folder.size()));
    EXPECT_EQ(s.temppath, c.temppath) << testing::PrintToString(c.folder);
  }
  sumfetchsettings s;
  sumfetchload(s, "ignored", -5);
  EXPECT_EQ(s.temppath, "sumfetch.$$$");
}

TEST(Sumfetch, SetProxySequences) {
  struct step {
    const char *argument;
    int mode;
    const char *text;
  };
  struct {
    const char *what;
    std::vector<step> steps;
  } cases[] = {
      {"a fresh plug-in uses the system's settings", {}},
      {"a named proxy", {{"127.0.0.1:8080", 1, "127.0.0.1:8080"}}},
      {"UNUSED is direct", {{"UNUSED", 0, ""}}},
      {"the empty text names an empty proxy", {{"", 1, ""}}},
      {"keywords are exact: default is a proxy name", {{"default", 1, "default"}, {"Unused", 1, "Unused"}}},
      {"DEFAULT and UNUSED keep the proxy text",
       {{"p:1", 1, "p:1"}, {"DEFAULT", 2, "p:1"}, {"UNUSED", 0, "p:1"}, {"q:2", 1, "q:2"}}},
      {"nothing is trimmed", {{" DEFAULT", 1, " DEFAULT"}}},
  };
  for (const auto &c : cases) {
    sumfetchsettings s;
    EXPECT_EQ(s.proxymode, 2) << c.what;
    for (const step &st : c.steps) {
      std::string arg = st.argument;
      EXPECT_EQ(answer(s, execute("SetProxy", &arg)), kNoContent) << c.what;
      EXPECT_EQ(s.proxymode, st.mode) << c.what << ": " << st.argument;
      EXPECT_EQ(s.proxytext, st.text) << c.what << ": " << st.argument;
    }
  }
}

TEST(Sumfetch, FrameAnswersWithoutAnyDownload) {
  // None of these reach the network: the settings stay as they were and no file appears.
  std::string one = "1+1";
  struct {
    std::string request;
  } cases[] = {
      {execute("Calc", nullptr)},       // Argument1 is required for every command
      {execute("calc", &one)},          // command names are case-sensitive
      {execute("SetProxy", nullptr)},
      {execute("Calc ", &one)},
      {execute("Check", &one)},
      {"EXECUTE SAORI/1.0\r\nArgument1: 1+1\r\n\r\n"},
  };
  for (const auto &c : cases) {
    sumfetchsettings s;
    s.temppath = hostpath(testing::TempDir()) + "frame-sumfetch.$$$";
    EXPECT_EQ(answer(s, c.request), kBadRequest) << testing::PrintToString(c.request);
    EXPECT_EQ(s.proxymode, 2);
    EXPECT_FALSE(exists(s.temppath));
  }
}

TEST(Sumfetch, CalcBeforeLoadFetchesNothing) {
  // No temporary file yet: the download fails before anything is sent or written.
  sumfetchsettings s;
  std::string expr = "1+1";
  std::string expected = std::string("SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\nResult: ") +
                         (isconnected() ? "ERR_DOWNLOAD" : "ERR_CONNECT") + "\r\n\r\n";
  EXPECT_EQ(answer(s, execute("Calc", &expr)), expected);
  EXPECT_FALSE(exists("sumfetch.$$$"));
}

TEST(Sumfetch, UrlCarriesTheEncodedExpression) {
  struct {
    std::string expression, query;
  } cases[] = {
      {"1+1", "q=1%2B1"},
      {"2 * 3", "q=2+*+3"},
      {"", "q="},
      {"2^10", "q=2%5E10"},
      {"\x82\xA0 & \x83\x41", "q=%82%A0+%26+%83%41"},   // Shift_JIS bytes as they came
      {"a=b&c", "q=a%3Db%26c"},                          // nothing can add a second key
  };
  for (const auto &c : cases) {
    std::string url = calcurl(c.expression);
    std::string::size_type at = url.find("/search?");
    ASSERT_NE(at, std::string::npos) << url;
    EXPECT_EQ(url.substr(0, 7), "http://");
    EXPECT_EQ(url.substr(at + 8), c.query) << testing::PrintToString(c.expression);
  }
}

// --- extraction ---

std::string fixture(const char *name) { return hostpath(std::string(SUMFETCH_TEST_DIR "/extract/") + name); }

TEST(Extract, FixturePages) {
  struct {
    const char *page;
    const char *answer;   // null: no answer
  } cases[] = {
      {"example.html", "1 + 1 = 2"},
      {"markup.html", "210 = 1024"},              // markup vanishes, its text stays
      {"empty-span.html", ""},                    // found, and empty
      {"bold-before-marker.html", nullptr},       // only a span after the marker counts
      {"bold-before-and-after.html", "8 - 1 = 7"},
      {"span-on-next-line.html", nullptr},
      {"two-markers.html", nullptr},              // the first marker decides, even with nothing
      {"two-answers.html", "first"},
      {"no-marker.html", nullptr},
      {"marker-other-case.html", nullptr},
      {"no-closing-tag.html", nullptr},
      {"entity.html", "1 &amp; 1 = 1&nbsp;"},     // no decoding of references
      {"unclosed-tag.html", "1 "},                // an unclosed "<" drops the rest
      {"crlf.html", "3 * 3 = 9"},
      {"shift-jis.html", "1 \x81\x7b 1 \x81\x81 2"},
      {"does-not-exist.html", nullptr},
  };
  for (const auto &c : cases) {
    char *result = nullptr;
    extractresult(fixture(c.page).c_str(), result);
    if (!c.answer) {
      EXPECT_EQ(result, nullptr) << c.page << ": " << result;
    } else {
      ASSERT_NE(result, nullptr) << c.page;
      EXPECT_STREQ(result, c.answer) << c.page;
    }
    std::free(result);
  }
}

class ExtractGenerated : public testing::Test {
 protected:
  void SetUp() override {
    path = hostpath(testing::TempDir()) + "extract-" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + ".html";
  }
  void TearDown() override { std::remove(path.c_str()); }
  const char *write(const std::string &body) {
    std::ofstream(path, std::ios::binary) << body;
    return path.c_str();
  }
  std::string path;
};

const std::string kMarker = "<img src=/images/calc_img.gif>";

TEST_F(ExtractGenerated, LongLinesAreReadInPiecesOf1023Bytes) {
  struct {
    const char *what;
    std::size_t pad;        // filler bytes before the marker on the same line
    const char *answer;
  } cases[] = {
      {"marker and span inside the first piece", 1023 - 30 - 12, "42"},
      {"span cut by the piece boundary", 1023 - 30 - 5, nullptr},
      {"marker split across the boundary", 1023 - 15, nullptr},
      {"marker wholly in the second piece", 1023, "42"},
  };
  for (const auto &c : cases) {
    std::string line = std::string(c.pad, 'x') + kMarker + "<b>42</b>" + std::string(40, 'y') + "\n";
    char *result = nullptr;
    extractresult(write(line), result);
    if (!c.answer) {
      EXPECT_EQ(result, nullptr) << c.what;
    } else {
      ASSERT_NE(result, nullptr) << c.what;
      EXPECT_STREQ(result, c.answer) << c.what;
    }
    std::free(result);
  }
}

TEST_F(ExtractGenerated, AnswerAfterSeveralMegabytes) {
  std::string page;
  for (int i = 0; i < 60000; ++i) page += "<p>filler line of a long result page, nothing to see</p>\n";
  page += "<td>" + kMarker + "</td><td><b>6 * 7 = 42</b></td>\n";
  char *result = nullptr;
  extractresult(write(page), result);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result, "6 * 7 = 42");
  std::free(result);
}

TEST_F(ExtractGenerated, NulBytesInThePageAreHarmless) {
  std::string line = kMarker + "<b>1";
  line += '\0';
  line += "2</b>\n";
  char *result = nullptr;
  extractresult(write(line), result);   // the piece ends at the NUL for the search: no "</b>"
  EXPECT_EQ(result, nullptr);
  std::free(result);
}

}  // namespace
