// The SAORI request frame: request bytes in, exact answer bytes out, with a command table
// that knows "Check" and "Set" (echoing its parameter), "Quiet" (no content) and the
// Shift_JIS-named "時刻" (a Japanese answer), and that notes what each command was given.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "codepage.h"
#include "hostblock.h"
#include "saori.h"

namespace {

// 時刻 (time) and 正午 (noon) in Shift_JIS.
const std::string kJikoku = "\x8E\x9E\x8D\x8F";
const std::string kShogo = "\x90\xB3\x8C\xDF";

// The instance, when given, is a std::string that receives "command|argument" as the
// command saw them.
bool echodispatch(void *seen, const std::string &command, const std::string &argument, saorireply &reply) {
  if (seen) *static_cast<std::string *>(seen) = command + "|" + argument;
  if (command == kJikoku) {
    reply.status = saoristatus::ok;
    reply.line("Result", kShogo);
    reply.line("Value0", "[" + argument + "]");
    return true;
  }
  if (command == "Quiet") {
    reply.status = saoristatus::nocontent;
    return true;
  }
  if (command != "Check" && command != "Set") return false;
  reply.status = saoristatus::ok;
  reply.line("Result", "[" + argument + "]");
  return true;
}

const std::string k400 = "SAORI/1.0 400 Bad Request\r\n\r\n";
const std::string k204 = "SAORI/1.0 204 No Content\r\n\r\n";
std::string ok(const std::string &arg) {
  return "SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\nResult: [" + arg + "]\r\n\r\n";
}

// Sends the bytes exactly as a host does and returns the answer's bytes.
std::string roundtrip(const std::string &request, std::string *seen = nullptr) {
  char *block = hostalloc(request.size());
  std::memcpy(block, request.data(), request.size());
  long len = static_cast<long>(request.size());
  char *answer = saorirequest(block, &len, echodispatch, seen);
  EXPECT_NE(answer, nullptr);
  if (!answer) return "<none>";
  std::string a(answer, static_cast<std::size_t>(len));
  hostfree(answer);
  return a;
}

struct framecase {
  const char *what;
  std::string request;
  std::string answer;
};

TEST(SaoriFrame, AnswersEveryRequestForm) {
  const std::string exec = "EXECUTE SAORI/1.0\r\nCharset: Shift_JIS\r\n";
  const framecase cases[] = {
      {"empty request", "", k400},
      {"version", "GET Version SAORI/1.0\r\n\r\n", k204},
      {"version, nothing after", "GET Version", k204},
      {"version, lower case", "get version SAORI/1.0\r\n\r\n", k400},
      {"one letter short", "GET Versio", k400},
      {"unknown request", "NOTIFY SAORI/1.0\r\n\r\n", k400},
      {"execute", exec + "Argument0: Check\r\nArgument1: ntp.example\r\n\r\n", ok("ntp.example")},
      {"execute glued to letters", "EXECUTEX\r\nArgument0: Set\r\nArgument1: a\r\n\r\n", ok("a")},
      {"no Argument1", exec + "Argument0: Check\r\n\r\n", k400},
      {"no Argument0", exec + "Argument1: x\r\n\r\n", k400},
      {"command with trailing space", exec + "Argument0: Check \r\nArgument1: x\r\n\r\n", k400},
      {"command in lower case", exec + "Argument0: check\r\nArgument1: x\r\n\r\n", k400},
      {"LF line ends run the value on", "EXECUTE\nArgument0: Check\nArgument1: x\n\n", k400},
      {"empty Argument1", exec + "Argument0: Check\r\nArgument1: \r\n\r\n", ok("")},
      {"only Argument10", exec + "Argument0: Check\r\nArgument10: x\r\n\r\n", k400},
      {"value kept untrimmed", exec + "Argument0: Set\r\nArgument1:  a b \r\n", ok(" a b ")},
      {"value to the end of text", exec + "Argument0: Set\r\nArgument1: tail", ok("tail")},
      {"first occurrence wins", exec + "Argument0: Set\r\nArgument1: Argument1: y\r\nArgument1: z\r\n", ok("Argument1: y")},
      {"no content command", exec + "Argument0: Quiet\r\nArgument1: \r\n\r\n", k204},
      {"bytes after NUL ignored", exec + "Argument0: Check\r\n" + std::string(1, '\0') + "Argument1: x\r\n", k400},
      {"Shift_JIS value", exec + "Argument0: Set\r\nArgument1: \x83\x5C\x82\xA0\r\n", ok("\x83\x5C\x82\xA0")},
  };
  for (const framecase &c : cases) EXPECT_EQ(roundtrip(c.request), c.answer) << c.what;
  EXPECT_EQ(k400.size(), 29u);
  EXPECT_EQ(k204.size(), 28u);
}

// A value is one line of the answer, whatever the command was given or found: each control
// byte in it (TAB, LF, a bare CR, DEL, ...) comes back as a space, in either charset, so no
// text can add a line such as "Result: FAKE" to an answer. The command still sees its
// argument as the host wrote it; clean values and Shift_JIS trail bytes stay as they are.
TEST(SaoriFrame, ValuesAreOneLine) {
  const std::string exec = "EXECUTE SAORI/1.0\r\nCharset: Shift_JIS\r\nArgument0: Set\r\nArgument1: ";
  const std::string exec8 = "EXECUTE SAORI/1.0\r\nCharset: UTF-8\r\nArgument0: Set\r\nArgument1: ";
  struct {
    const char *what;
    std::string request, seen, answer;
  } cases[] = {
      {"LF and a forged result line", exec + "42\nValue0: x\nResult: FAKE\r\n", "Set|42\nValue0: x\nResult: FAKE",
       ok("42 Value0: x Result: FAKE")},
      {"TAB, VT, FF, ESC, DEL", exec + "a\tb\vc\fd\x1B" "e\x7F" "f\r\n", "Set|a\tb\vc\fd\x1B" "e\x7F" "f",
       ok("a b c d e f")},
      {"bytes 0x01 and 0x1F", exec + "\x01x\x1F\r\n", "Set|\x01x\x1F", ok(" x ")},
      {"Shift_JIS trail bytes 0x5C and 0x7E stay", exec + "\x83\x5C\x81\x7E\r\n", "Set|\x83\x5C\x81\x7E",
       ok("\x83\x5C\x81\x7E")},
      {"UTF-8 host, LF in the value", exec8 + "日本\n語\r\n", "Set|\x93\xFA\x96\x7B\n\x8C\xEA",
       "SAORI/1.0 200 OK\r\nCharset: UTF-8\r\nResult: [日本 語]\r\n\r\n"},
  };
  for (const auto &c : cases) {
    std::string seen;
    EXPECT_EQ(roundtrip(c.request, &seen), c.answer) << c.what;
    EXPECT_EQ(seen, c.seen) << c.what;
  }
  // The rule belongs to every line a command adds, not only to arguments it echoes.
  saorireply r;
  r.line("Result", std::string("42\rValue0: injected\rResult: FAKE"));
  r.line("Value0", std::string("a\0b", 3));
  EXPECT_EQ(r.lines(), "Result: 42 Value0: injected Result: FAKE\r\nValue0: a b\r\n");
}

// The same commands from a host that writes Shift_JIS and from one that writes UTF-8: the
// command sees the same Shift_JIS bytes, and the UTF-8 host gets its answer in UTF-8.
TEST(SaoriFrame, AnswersInTheCharsetOfTheRequest) {
  // 日本語 and ソ表 (both bytes of ソ and 表 end in 0x5C) in each encoding.
  const std::string nihongo = "\x93\xFA\x96\x7B\x8C\xEA", nihongo8 = "日本語";
  const std::string sohyo = "\x83\x5C\x95\x5C", sohyo8 = "ソ表";
  auto request = [](const std::string &charsetline, const std::string &command, const std::string &argument) {
    return "EXECUTE SAORI/1.0\r\nSender: test\r\n" + charsetline + "Argument0: " + command +
           "\r\nArgument1: " + argument + "\r\n\r\n";
  };
  const std::string sjis = "Charset: Shift_JIS\r\n", utf8 = "Charset: UTF-8\r\n";
  auto answer = [](const char *charset, const std::string &lines) {
    return std::string("SAORI/1.0 200 OK\r\nCharset: ") + charset + "\r\n" + lines + "\r\n";
  };
  const std::string none = "(not run)";
  struct {
    const char *what;
    std::string request;
    std::string seen;   // command|argument as the command got them
    std::string answer;
  } cases[] = {
      {"Shift_JIS argument", request(sjis, "Set", nihongo), "Set|" + nihongo,
       answer("Shift_JIS", "Result: [" + nihongo + "]\r\n")},
      {"UTF-8 argument", request(utf8, "Set", nihongo8), "Set|" + nihongo,
       answer("UTF-8", "Result: [" + nihongo8 + "]\r\n")},
      {"Shift_JIS command and answer", request(sjis, kJikoku, sohyo), kJikoku + "|" + sohyo,
       answer("Shift_JIS", "Result: " + kShogo + "\r\nValue0: [" + sohyo + "]\r\n")},
      {"UTF-8 command and answer", request(utf8, "時刻", sohyo8), kJikoku + "|" + sohyo,
       answer("UTF-8", "Result: 正午\r\nValue0: [" + sohyo8 + "]\r\n")},
      {"lower-case utf-8", request("Charset: utf-8\r\n", "Set", nihongo8), "Set|" + nihongo,
       answer("UTF-8", "Result: [" + nihongo8 + "]\r\n")},
      {"UTF8, spaces around", request("Charset:  Utf8 \t\r\n", "Set", nihongo8), "Set|" + nihongo,
       answer("UTF-8", "Result: [" + nihongo8 + "]\r\n")},
      {"UTF-8, ASCII only", request(utf8, "Check", "1+1"), "Check|1+1", answer("UTF-8", "Result: [1+1]\r\n")},
      {"UTF-8, fullwidth tilde", request(utf8, "Set", "～"), "Set|\x81\x60", answer("UTF-8", "Result: [～]\r\n")},
      {"UTF-8, empty argument", request(utf8, "Set", ""), "Set|", answer("UTF-8", "Result: []\r\n")},
      {"UTF-8, no content", request(utf8, "Quiet", nihongo8), "Quiet|" + nihongo, k204},
      {"UTF-8, unknown command", request(utf8, "時間", ""), "\x8E\x9E\x8A\xD4|", k400},
      // Shift_JIS bytes under a UTF-8 label: taken as they are, answered as today.
      {"Shift_JIS bytes labelled UTF-8", request(utf8, "Set", sohyo), "Set|" + sohyo,
       answer("Shift_JIS", "Result: [" + sohyo + "]\r\n")},
      {"Shift_JIS command labelled UTF-8", request(utf8, kJikoku, nihongo8), kJikoku + "|" + nihongo8,
       answer("Shift_JIS", "Result: " + kShogo + "\r\nValue0: [" + nihongo8 + "]\r\n")},
      // Characters without a Shift_JIS form of their own: nothing runs.
      {"emoji", request(utf8, "Set", "日本\xF0\x9F\x98\x80"), none, k400},
      {"emoji in the command", request(utf8, "Set\xF0\x9F\x98\x80", "x"), none, k400},
      // The JIS standard's names of code page 932 characters: the same bytes, and the answer
      // in code page 932's names.
      {"wave dash as input methods write it", request(utf8, "Set", "10〜20"), "Set|10\x81\x60" "20",
       answer("UTF-8", "Result: [10～20]\r\n")},
      {"minus, cent, pound, not sign", request(utf8, "Set", "−¢£¬"), "Set|\x81\x7C\x81\x91\x81\x92\x81\xCA",
       answer("UTF-8", "Result: [－￠￡￢]\r\n")},
      {"yen sign (best fit only)", request(utf8, "Set", "¥100"), none, k400},
      {"overline (best fit only)", request(utf8, "Set", "‾"), none, k400},
      {"Latin letter with accent", request(utf8, "Set", "café"), none, k400},
      // Every other label, and none, is Shift_JIS, byte for byte.
      {"Shift-JIS", request("Charset: Shift-JIS\r\n", "Set", nihongo), "Set|" + nihongo,
       answer("Shift_JIS", "Result: [" + nihongo + "]\r\n")},
      {"sjis", request("Charset: sjis\r\n", "Set", nihongo), "Set|" + nihongo,
       answer("Shift_JIS", "Result: [" + nihongo + "]\r\n")},
      {"CP932", request("Charset: CP932\r\n", "Set", nihongo), "Set|" + nihongo,
       answer("Shift_JIS", "Result: [" + nihongo + "]\r\n")},
      {"Windows-31J", request("Charset: Windows-31J\r\n", "Set", nihongo), "Set|" + nihongo,
       answer("Shift_JIS", "Result: [" + nihongo + "]\r\n")},
      {"no Charset line", request("", "Set", nihongo), "Set|" + nihongo,
       answer("Shift_JIS", "Result: [" + nihongo + "]\r\n")},
      {"unknown charset, UTF-8 bytes", request("Charset: EUC-JP\r\n", "Set", nihongo8), "Set|" + nihongo8,
       answer("Shift_JIS", "Result: [" + nihongo8 + "]\r\n")},
      // Read as Shift_JIS, 0xF0 0x9F is a user-defined character: the default one instead.
      {"unknown charset, emoji", request("Charset: UTF-16\r\n", "Set", "\xF0\x9F\x98\x80"),
       "Set|\xF0\x9F\x98\x80", answer("Shift_JIS", "Result: [\x81\x45\x98\x80]\r\n")},
      {"header name in lower case", request("charset: UTF-8\r\n", "Set", nihongo8), "Set|" + nihongo8,
       answer("Shift_JIS", "Result: [" + nihongo8 + "]\r\n")},
      {"UTF-8 as a value, not a header", request("X-Note: Charset: UTF-8\r\n", "Set", nihongo8),
       "Set|" + nihongo8, answer("Shift_JIS", "Result: [" + nihongo8 + "]\r\n")},
      {"first Charset line counts", request(sjis + utf8, "Set", nihongo8), "Set|" + nihongo8,
       answer("Shift_JIS", "Result: [" + nihongo8 + "]\r\n")},
      {"Charset after the empty line", "EXECUTE SAORI/1.0\r\nArgument0: Set\r\nArgument1: " + nihongo8 +
                                           "\r\n\r\nCharset: UTF-8\r\n",
       "Set|" + nihongo8, answer("Shift_JIS", "Result: [" + nihongo8 + "]\r\n")},
      {"version request labelled UTF-8", "GET Version SAORI/1.0\r\nCharset: UTF-8\r\n\r\n", none, k204},
      // A value runs to the next CR: a Charset line after a bare LF inside it is the value's
      // text (a file the script read, say), never the request's label.
      {"Charset line inside a value", "EXECUTE SAORI/1.0\r\nArgument0: Set\r\nArgument1: :Ct\nCharset:\t\tutf-8\t\t\r\n\r\n",
       "Set|:Ct\nCharset:\t\tutf-8\t\t", answer("Shift_JIS", "Result: [:Ct Charset:  utf-8  ]\r\n")},
      {"Charset line after a bare CR", request("X-Note: x\rCharset: UTF-8\r\n", "Set", nihongo8),
       "Set|" + nihongo8, answer("Shift_JIS", "Result: [" + nihongo8 + "]\r\n")},
  };
  for (const auto &c : cases) {
    std::string seen = none;
    EXPECT_EQ(roundtrip(c.request, &seen), c.answer) << c.what;
    EXPECT_EQ(seen, c.seen) << c.what;
  }
}

// The strict conversion gives the same verdict on every platform: malformed UTF-8 before
// anything else, and no character that would not come back as itself.
TEST(SaoriFrame, StrictShiftJisConversion) {
  struct {
    const char *what;
    std::string utf8;
    strictconversion result;
    std::string sjis;
  } cases[] = {
      {"empty", "", strictconversion::ok, ""},
      {"ASCII with backslash and tilde", "a\\~", strictconversion::ok, "a\\~"},
      {"kana, kanji, halfwidth kana", "あ漢ｱ", strictconversion::ok, "\x82\xA0\x8A\xBF\xB1"},
      {"NEC and IBM extensions", "①髙", strictconversion::ok, "\x87\x40\xFB\xFC"},
      {"fullwidth forms", "～￠－", strictconversion::ok, "\x81\x60\x81\x91\x81\x7C"},
      // One JIS X 0208 character each, named by the JIS standard's mapping: code page 932's bytes.
      {"wave dash", "〜", strictconversion::ok, "\x81\x60"},
      {"minus sign", "−", strictconversion::ok, "\x81\x7C"},
      {"double vertical line", "‖", strictconversion::ok, "\x81\x61"},
      {"cent sign", "¢", strictconversion::ok, "\x81\x91"},
      {"pound sign", "£", strictconversion::ok, "\x81\x92"},
      {"not sign", "¬", strictconversion::ok, "\x81\xCA"},
      {"em dash", "—", strictconversion::ok, "\x81\x5C"},
      {"all seven amid text", "a〜−‖¢£¬—z", strictconversion::ok,
       "a\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5Cz"},
      // 0x5C and 0x7E are other characters in code page 932: still refused.
      {"yen sign", "¥", strictconversion::unmappable, ""},
      {"overline", "‾", strictconversion::unmappable, ""},
      {"emoji", "\xF0\x9F\x98\x80", strictconversion::unmappable, ""},
      {"Hangul", "한", strictconversion::unmappable, ""},
      // Windows' table has bytes for these, but they make no Shift_JIS character.
      {"C1 control U+0080", "\xC2\x80", strictconversion::unmappable, ""},
      {"private use U+F8F0", "\xEF\xA3\xB0", strictconversion::unmappable, ""},
      {"private use U+F8F3", "\xEF\xA3\xB3", strictconversion::unmappable, ""},
      {"user-defined U+E000", "\xEE\x80\x80", strictconversion::ok, "\xF0\x40"},
      {"Shift_JIS bytes", "\x82\xA0", strictconversion::notutf8, ""},
      {"overlong slash", "\xC0\xAF", strictconversion::notutf8, ""},
      {"encoded surrogate", "\xED\xA0\x80", strictconversion::notutf8, ""},
      {"cut off at the end", "あ\xE3\x81", strictconversion::notutf8, ""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", strictconversion::notutf8, ""},
      {"malformed after an unmappable one", "\xF0\x9F\x98\x80\xFF", strictconversion::notutf8, ""},
  };
  for (const auto &c : cases) {
    std::string out = "(stale)";
    strictconversion r = utf8tosjisstrict(c.utf8.data(), c.utf8.size(), out);
    EXPECT_EQ(static_cast<int>(r), static_cast<int>(c.result)) << c.what;
    if (r == strictconversion::ok) {
      EXPECT_EQ(out, c.sjis) << c.what;
    }
  }
  // Back to UTF-8 from code page 932 whatever the system's ANSI code page is.
  std::string back;
  ASSERT_TRUE(sjistoutf8("\x82\xA0\x8A\xBF\xB1\x87\x40", 7, back));
  EXPECT_EQ(back, "あ漢ｱ①");
}

// What a page puts into a value reaches the host as characters only, the same ones from
// every build and in either charset: a byte that makes no Shift_JIS character (0x80, 0xA0,
// 0xFD-0xFF, a lead byte whose trail byte is missing), read by Windows as U+0080 or
// U+F8F0-U+F8F3, and a user-defined character (private use on both) come back as ・ (U+30FB,
// 0x81 0x45). Characters, and 0x80 or 0xA0 as a trail byte, stay byte for byte.
bool pagedispatch(void *page, const std::string &, const std::string &, saorireply &reply) {
  reply.status = saoristatus::ok;
  reply.line("Result", *static_cast<std::string *>(page));
  return true;
}

TEST(SaoriFrame, PageBytesBecomeCharacters) {
  const std::string dot = "\x81\x45", dot8 = "・";
  std::string leads, dots, dots8;   // each lead byte 0x81-0x9F before a space: no trail byte
  for (int b = 0x81; b <= 0x9F; ++b) {
    leads += static_cast<char>(b);
    leads += ' ';
    dots += dot + " ";
    dots8 += dot8 + " ";
  }
  struct {
    const char *what;
    std::string page, sjis, utf8;
  } cases[] = {
      {"0x80 and 0xA0 alone", "1\x80" "2\xA0" "3", "1" + dot + "2" + dot + "3", "1・2・3"},
      {"0xFD, 0xFE, 0xFF", "\xFD\xFE\xFF", dot + dot + dot, "・・・"},
      {"lead bytes without a trail byte", leads, dots, dots8},
      {"lead byte at the end", "42\x9F", "42" + dot, "42・"},
      {"lead byte before a CR", "42\x81\r", "42" + dot + " ", "42・ "},
      {"lead byte before DEL", "\xE0\x7F" "a", dot + " a", "・ a"},
      {"user-defined characters", "\xF0\x40\xF9\xFC", dot + dot, "・・"},
      {"0x80 and 0xA0 as trail bytes", "\x81\x80\x82\xA0", "\x81\x80\x82\xA0", "÷あ"},
      {"NEC and IBM extensions", "\x87\x40\xFA\x40\xFB\xFC", "\x87\x40\xFA\x40\xFB\xFC", "①ⅰ髙"},
      {"half-width katakana, 0x5C trail", "\xB1\x83\x5C", "\xB1\x83\x5C", "ｱソ"},
      // A pair of the right form that names no character stays; every build reads it as ・.
      {"unassigned pairs", "\x85\x40\xFC\x4C", "\x85\x40\xFC\x4C", "・・"},
      {"the middle dot itself", dot, dot, "・"},
  };
  for (const auto &c : cases) {
    std::string page = c.page;
    for (const char *charset : {"Shift_JIS", "UTF-8"}) {
      std::string request = std::string("EXECUTE SAORI/1.0\r\nCharset: ") + charset +
                            "\r\nArgument0: Calc\r\nArgument1: x\r\n\r\n";
      bool utf8 = charset[0] == 'U';
      EXPECT_EQ(saorianswer(request.c_str(), pagedispatch, &page),
                std::string("SAORI/1.0 200 OK\r\nCharset: ") + charset + "\r\nResult: " +
                    (utf8 ? c.utf8 : c.sjis) + "\r\n\r\n")
          << c.what << " (" << charset << ")";
    }
  }
}

// Code page 932 read into UTF-8 gives the same characters on every build: Windows' own tables
// and glibc's iconv agree on every character, and where there is none (a lead byte with a
// trail byte of the wrong kind, an unassigned pair, a lead byte before a zero byte) on how
// many bytes the one ・ stands for. The reference is Windows' (measured under Wine) as a hash
// of each byte and each lead byte with each following byte, then "A". The five single bytes
// that Windows reads as U+0080 and U+F8F0-U+F8F3 never reach the conversion (see above).
TEST(SaoriFrame, ShiftJisReadsTheSameOnEveryBuild) {
  std::uint64_t hash = 0xcbf29ce484222325u;   // FNV-1a over each result and a LF
  auto add = [&hash](const char *text, std::size_t n) {
    std::string out;
    ASSERT_TRUE(sjistoutf8(text, n, out));
    out += '\n';
    for (unsigned char c : out) hash = (hash ^ c) * 0x100000001b3u;
  };
  int count = 0;
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (b == 0x80 || b == 0xA0 || b >= 0xFD) continue;
    const char text[2] = {static_cast<char>(b), 'A'};
    add(text, 2);
    ++count;
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0; trail <= 0xFF; ++trail) {
      const char text[3] = {static_cast<char>(lead), static_cast<char>(trail), 'A'};
      add(text, 3);
      ++count;
    }
  }
  EXPECT_EQ(count, 15483);
  EXPECT_EQ(hash, 0x2ac43b03dae08c83u);
  // Spot checks, for a reader of a failure.
  struct {
    std::string sjis, utf8;
  } cases[] = {
      {"\x85\x40" "A", "・A"},       // unassigned: one ・ for both bytes
      {"\xFC\x4C" "A", "・A"},       // unassigned in the IBM rows too
      {"\xFA\x30" "A", "・A"},       // a trail byte of the wrong kind is taken with the lead
      {std::string("\x81\0A", 3), std::string("・\0A", 5)},   // but never a zero byte
      {"\xF0\x40", "\xEE\x80\x80"},   // user-defined: U+E000 (the frame replaces it)
  };
  for (const auto &c : cases) {
    std::string out;
    ASSERT_TRUE(sjistoutf8(c.sjis.data(), c.sjis.size(), out));
    EXPECT_EQ(out, c.utf8) << c.sjis;
  }
}

TEST(SaoriFrame, GetArgumentTable) {
  struct {
    const char *text;
    int n;
    int found;
    const char *value;
  } cases[] = {
      {"Argument0: a\r\nArgument1: b\r\n", 1, 1, "b"},
      {"Argument10: x\r\n", 1, 0, "(kept)"},
      {"Argument10: x\r\n", 10, 1, "x"},
      {"Argument1:x\r\n", 1, 0, "(kept)"},
      {"argument1: x\r\n", 1, 0, "(kept)"},
      {"Argument1: a\nb\r\nc", 1, 1, "a\nb"},
      {"Argument1: ", 1, 1, ""},
      {"", 0, 0, "(kept)"},
  };
  for (const auto &c : cases) {
    std::string out = "(kept)";
    EXPECT_EQ(getargument(c.text, c.n, out), c.found) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
}

TEST(SaoriFrame, HandsBackExactBlockAndLength) {
  char *block = hostalloc(11);
  std::memcpy(block, "GET Version", 11);
  long len = 11;
  char *answer = saorirequest(block, &len, echodispatch, nullptr);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(len, 28);
  EXPECT_EQ(std::string(answer, 28), k204);
  hostfree(answer);
}

TEST(SaoriFrame, LengthsNoBlockCanHaveReadAsEmpty) {
  // A host never sends these; if one did, it must get the empty request's answer, not a crash.
  for (long bad : {-1L, static_cast<long>(INT_MIN), LONG_MIN}) {
    char *block = hostalloc(4);
    std::memcpy(block, "GET ", 4);
    long len = bad;
    char *answer = saorirequest(block, &len, echodispatch, nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::string(answer, static_cast<std::size_t>(len)), k400) << bad;
    hostfree(answer);
  }
  EXPECT_EQ(saorirequest(hostalloc(1), nullptr, echodispatch, nullptr), nullptr);
}

TEST(SaoriFrame, LargeRequestWithArgumentsAtTheEnd) {
  std::string big = "EXECUTE SAORI/1.0\r\nX-Padding: " + std::string(1 << 20, 'p') +
                    "\r\nArgument0: Set\r\nArgument1: far\r\n\r\n";
  EXPECT_EQ(roundtrip(big), ok("far"));
}

}  // namespace
