// The Shift_JIS text helpers: tables of the cases that matter (lead bytes, character
// boundaries, escapes, unclosed spans, buffer growth), and a differential run of the
// replacers and urlencode against a plain model of their rules over random Shift_JIS-ish
// texts. The model grows its buffer by exact fit on every append, as the rules say; the
// helpers grow geometrically and must end with the same text, capacity and block choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sjisfind_oracle.h"
#include "textutil.h"

namespace {

// A growable text buffer as callers hold it: a malloc'd block of capacity + 1 bytes.
struct textbuffer {
  char *block;
  int capacity;
  explicit textbuffer(const std::string &text, int extra = 0)
      : block(static_cast<char *>(std::malloc(text.size() + extra + 1))),
        capacity(static_cast<int>(text.size()) + extra) {
    std::memcpy(block, text.c_str(), text.size() + 1);
  }
  ~textbuffer() { std::free(block); }
  std::string text() const { return block; }
};

TEST(TextHelpers, LeadBytes) {
  for (int c : {0x81, 0x9F, 0xE0, 0xEF}) EXPECT_TRUE(sjislead(static_cast<unsigned char>(c))) << c;
  for (int c : {0x00, 0x40, 0x80, 0xA0, 0xDF, 0xF0, 0xFC, 0xFF})
    EXPECT_FALSE(sjislead(static_cast<unsigned char>(c))) << c;
}

TEST(TextHelpers, FindMatchesOnlyAtCharacterBoundaries) {
  struct {
    const char *text, *pattern;
    int at;   // -1: not found
  } cases[] = {
      {"\x83\x5C", "\\", -1},              // the trail byte of "ソ" is no candidate
      {"\x83\x5C\x5C", "\\", 2},           // the byte after the character is
      {"\x82\xA0\x82\xA0", "\x82\xA0", 0},  // a pattern may begin with a double-byte character
      {"a\x82\xA0", "\xA0", -1},
      {"\xF0\x5C", "\\", 1},               // 0xF0 stands alone
      {"ab", "", -1},                      // the empty pattern is never found
      {"", "a", -1},
      {"abc", "abcd", -1},                 // the pattern runs past the end
      {"xx<b>1</b>", "</b>", 6},
      {"aab", "ab", 1},                    // a failed candidate does not hide the next one
      {"\x82", "\x82\x41", -1},            // a lone lead byte at the end, never read past
      {"\x82", "\x82", 0},
  };
  for (const auto &c : cases) {
    const char *hit = sjisfind(c.text, c.pattern);
    EXPECT_EQ(hit ? hit - c.text : -1, c.at) << "text " << testing::PrintToString(c.text)
                                             << " pattern " << testing::PrintToString(c.pattern);
  }
}

TEST(TextHelpers, UrlencodeEscapes) {
  struct {
    const char *source, *encoded;
  } cases[] = {
      {"a b", "a+b"},         {"1+1=2", "1%2B1%3D2"},   {"@A~", "@A%7E"},
      {"*-._", "*-._"},       {"\x82\xA0", "%82%A0"},   {"\x83\x41", "%83%41"},
      {"\xB1", "%B1"},        {"x\x82", "x%82"},        {"\xFA\x40", "%FA@"},
      {"2 * 3", "2+*+3"},     {"Zz09[`{", "Zz09%5B%60%7B"}, {"\x7F\t/", "%7F%09%2F"},
      {"\x82\x20", "%82%20"}, {"", ""},
  };
  for (const auto &c : cases) {
    std::size_t n = std::strlen(c.source);
    std::vector<char> dst(3 * n + 1, '#');
    int len = urlencode(c.source, dst.data(), static_cast<int>(3 * n));
    EXPECT_EQ(std::string(dst.data()), c.encoded) << testing::PrintToString(c.source);
    EXPECT_EQ(len, static_cast<int>(std::strlen(c.encoded)));
  }
}

TEST(TextHelpers, UrlencodeRefusesTooSmallACapacity) {
  char dst[16];
  std::memset(dst, '#', sizeof dst);
  EXPECT_EQ(urlencode("abcd", dst, 11), 0);   // 3 * 4 - 1
  for (char c : dst) EXPECT_EQ(c, '#');       // not even a terminator
  EXPECT_EQ(urlencode("abcd", dst, -1), 0);
  EXPECT_EQ(urlencode("abcd", dst, 12), 4);
  EXPECT_STREQ(dst, "abcd");
}

TEST(TextHelpers, ReplacerangeTable) {
  struct {
    const char *text, *open, *close, *replacement, *result;
  } cases[] = {
      {"<b>12</b>", "<", ">", "", "12"},
      {"1<sup>2</sup>", "<", ">", "", "12"},
      {"a<b", "<", ">", "", "a"},              // an unclosed span is dropped to the end
      {"a>b", "<", ">", "", "a>b"},
      {"<a<b>c>", "<", ">", "", "c>"},         // nesting is not counted
      {"x<y>z", "", ">", "R", "x<y>z"},        // empty opening delimiter: unchanged
      {"x<y>z<w>", "<", "", "R", "xR"},        // empty closing delimiter: one replacement
      {"a<b>c<d>e", "<", ">", "[]", "a[]c[]e"},
      {"\x83<b>", "<", ">", "", "\x83<b>"},    // a lead byte hides the delimiter after it
      {"<b\x83>x>y", "<", ">", "", "y"},       // ... also a closing one: the next '>' ends it
      {"a<\x83", "<", ">", "", "a"},           // a lead byte at the end stands alone
      {"&amp;", "<", ">", "", "&amp;"},
      {"<<>>", "<", ">", "<>", "<>>"},         // a replacement is never searched again
  };
  for (const auto &c : cases) {
    textbuffer b(c.text);
    char *r = replacerange(b.block, b.capacity, c.open, c.close, c.replacement);
    EXPECT_EQ(r, b.block);
    EXPECT_EQ(b.text(), c.result) << testing::PrintToString(c.text);
    EXPECT_GE(b.capacity, static_cast<int>(std::strlen(c.result)));
  }
}

TEST(TextHelpers, ReplaceallTable) {
  struct {
    const char *text, *search, *replacement, *result;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},
      {"aa", "a", "aa", "aaaa"},
      {"abc", "", "x", "abc"},
      {"abc", "abc", "", ""},
      {"\x83\x5C\x5C", "\\", "/", "\x83\x5C/"},
      {"a.b.c", ".", "\x81\x45", "a\x81\x45" "b\x81\x45" "c"},
      {"", "a", "b", ""},
  };
  for (const auto &c : cases) {
    textbuffer b(c.text);
    replaceall(b.block, b.capacity, c.search, c.replacement);
    EXPECT_EQ(b.text(), c.result) << testing::PrintToString(c.text);
  }
}

TEST(TextHelpers, GrowthSwapsTheBlockForAnExactFit) {
  textbuffer b("abcde");
  char *old = b.block;
  char *r = replaceall(b.block, b.capacity, "c", "XYZ");
  EXPECT_EQ(b.text(), "abXYZde");
  EXPECT_EQ(b.capacity, 7);
  EXPECT_EQ(r, b.block);
  EXPECT_NE(b.block, old);   // ASan reports a use of the freed block, or a leak of it
}

TEST(TextHelpers, ShrinkingAndUnchangedTextsKeepBlockAndCapacity) {
  textbuffer b("<b>12</b>", 3);
  char *old = b.block;
  replacerange(b.block, b.capacity, "<", ">", "");
  EXPECT_EQ(b.text(), "12");
  EXPECT_EQ(b.capacity, 12);
  EXPECT_EQ(b.block, old);

  textbuffer u("no match here", 2);
  old = u.block;
  replaceall(u.block, u.capacity, "zz", "y");
  EXPECT_EQ(u.text(), "no match here");
  EXPECT_EQ(u.capacity, 15);
  EXPECT_EQ(u.block, old);
}

// --- The model: the rules written out plainly (restarting search, exact-fit appends). ---

const char *modelfind(const char *text, const char *pattern) {
  const char *start = text;
  for (;;) {
    std::size_t n = std::strlen(start);
    std::size_t i = 0;
    while (i < n && static_cast<unsigned char>(start[i]) != static_cast<unsigned char>(pattern[0]))
      i += sjislead(static_cast<unsigned char>(start[i])) ? 2 : 1;
    if (i >= n) return nullptr;
    const char *candidate = start + i;
    if (std::strncmp(candidate, pattern, std::strlen(pattern)) == 0) return candidate;
    bool lead = sjislead(static_cast<unsigned char>(*candidate));
    if (lead && !candidate[1]) return nullptr;
    start = candidate + (lead ? 2 : 1);
  }
}

std::string modelencode(const std::string &s) {
  std::string out;
  char esc[4];
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (sjislead(c)) {
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      out += esc;
      if (i + 1 == s.size()) break;
      std::snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(s[++i]));
      out += esc;
    } else if (c == ' ') {
      out += '+';
    } else if ((c >= 0x40 && c <= 0x5A) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::strchr("*-._", c)) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      out += esc;
    }
  }
  return out;
}

// A small fixed generator: the same texts on every platform and library.
struct lcg {
  unsigned long long state = 20261212;
  unsigned next(unsigned bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33) % bound;
  }
  std::string text(std::size_t maxlen) {
    static const unsigned char alphabet[] = {'a', 'b', '<', '>', '\\', ' ', '+', 0x82,
                                             0x83, 0x9F, 0xE0, 0xEF, 0x5C, 0xA0, 0xF0, 0x40};
    std::string s(next(static_cast<unsigned>(maxlen) + 1), ' ');
    for (char &c : s) c = static_cast<char>(alphabet[next(sizeof alphabet)]);
    return s;
  }
};

TEST(TextHelpers, ReplacersAgreeWithTheModel) {
  lcg rng;
  for (int round = 0; round < 20000; ++round) {
    std::string text = rng.text(40), open = rng.text(3), close = rng.text(2),
                replacement = rng.text(4);
    int extra = static_cast<int>(rng.next(4));
    bool ranged = rng.next(2) == 0;

    modelbuffer m{text, static_cast<int>(text.size()) + extra};
    modelreplace(m, open.c_str(), ranged ? close.c_str() : nullptr, replacement.c_str());

    textbuffer b(text, extra);
    char *old = b.block;
    if (ranged)
      replacerange(b.block, b.capacity, open.c_str(), close.c_str(), replacement.c_str());
    else
      replaceall(b.block, b.capacity, open.c_str(), replacement.c_str());

    ASSERT_EQ(b.text(), m.text) << "round " << round;
    ASSERT_EQ(b.capacity, m.capacity) << "round " << round;
    ASSERT_EQ(b.block != old, m.swapped) << "round " << round;
  }
}

TEST(TextHelpers, UrlencodeAndFindAgreeWithTheModel) {
  lcg rng;
  for (int round = 0; round < 20000; ++round) {
    std::string text = rng.text(30), pattern = rng.text(3);
    const char *hit = sjisfind(text.c_str(), pattern.c_str());
    const char *want = modelfind(text.c_str(), pattern.c_str());
    ASSERT_EQ(hit ? hit - text.c_str() : -1, want ? want - text.c_str() : -1) << round;

    std::string expected = modelencode(text);
    std::vector<char> dst(3 * text.size() + 1, '#');
    int len = urlencode(text.c_str(), dst.data(), static_cast<int>(3 * text.size()));
    ASSERT_EQ(len, static_cast<int>(expected.size())) << round;
    ASSERT_EQ(std::string(dst.data()), expected) << round;
  }
}

// The fast search against the byte-by-byte walk it replaced, on texts where boundaries are
// hard to tell: long runs of lead-range bytes whose trail bytes are lead-range bytes too,
// patterns that keep occurring inside characters, and texts of nothing but lead bytes.
TEST(TextHelpers, FindAgreesWithTheByteWalk) {
  lcg rng;
  static const unsigned char leadish[] = {0x81, 0x82, 0x9F, 0xE0, 0x5C, 'a', 0x81, 0x82};
  auto leadtext = [&](std::size_t n, unsigned kinds) {
    std::string s(n, ' ');
    for (char &c : s) c = static_cast<char>(leadish[rng.next(kinds)]);
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    // Short texts over 2..8 byte kinds; lengths past the walk the search makes after a miss.
    unsigned kinds = 2 + rng.next(7);
    std::string text = leadtext(rng.next(round % 10 == 0 ? 2000 : 60), kinds);
    std::string pattern = leadtext(1 + rng.next(4), kinds);
    if (rng.next(4) == 0 && !text.empty()) {   // a pattern taken from the text itself
      std::size_t at = rng.next(static_cast<unsigned>(text.size()));
      pattern = text.substr(at, 1 + rng.next(6));
    }
    const char *hit = sjisfind(text.c_str(), pattern.c_str());
    const char *want = oraclefind(text.c_str(), pattern.c_str());
    ASSERT_EQ(hit ? hit - text.c_str() : -1, want ? want - text.c_str() : -1)
        << "round " << round << " text " << testing::PrintToString(text) << " pattern "
        << testing::PrintToString(pattern);
  }
}

// Megabytes of lead bytes only: the pattern occurs at every odd offset (inside characters)
// or only at the very end. A search that counted the lead run back from each candidate to
// the start would take hours here; the test has the usual time-out.
TEST(TextHelpers, FindInLeadBytesOnly) {
  const std::size_t n = std::size_t(4) << 20;
  std::string text;
  text.reserve(n + 3);
  for (std::size_t i = 0; i < n; ++i) text += (i % 2) ? '\x81' : '\x82';
  struct {
    std::string tail;
    const char *pattern;
  } cases[] = {
      {"", "\x81\x82"},              // at every odd offset, never on a boundary
      {"", "\x81\x82\x81\x82\x81\x82\x81\x82\x81\x82\x81\x82\x81\x82\x81"},
      {"\x83", "\x83"},              // the lone lead byte at the end
      {"a", "\x81" "a"},              // the last trail byte, followed by a single byte
      {"", "\x82\x81"},              // the very first character
      {"\x81", "\x81\x81"},
  };
  for (const auto &c : cases) {
    std::string t = text + c.tail;
    const char *hit = sjisfind(t.c_str(), c.pattern);
    const char *want = oraclefind(t.c_str(), c.pattern);
    EXPECT_EQ(hit ? hit - t.c_str() : -1, want ? want - t.c_str() : -1)
        << testing::PrintToString(c.pattern);
  }
  std::string all(n, '\x81');   // one byte value: every other offset is a boundary
  EXPECT_EQ(sjisfind(all.c_str(), "\x81\x81\x81"), all.c_str());
  all += '\x82';
  EXPECT_EQ(sjisfind(all.c_str(), "\x82"), oraclefind(all.c_str(), "\x82"));
}

}  // namespace
