// The text helpers on page-like Shift_JIS texts from 1 KB to 16 MB, each beside a named
// baseline in the same run, samples interleaved (see ../common/pairbench.h):
//   sjisfind      beside strstr (not character-aware: the C library's best), pattern at the end;
//   sjisfind in lead bytes only, the pattern inside every character and once at the end,
//                 beside the byte-by-byte walk sjisfind once was (linear time where
//                 candidates never start a character);
//   replaceall    beside a one-pass std::string rebuild (find, append, reserve the input's size),
//                 a 2-byte text every 42 bytes replaced by 4 bytes;
//   replacerange  beside the same rebuild stripping every tag;
//   urlencode     beside a plain loop writing the same escapes.
// Before timing, each baseline's answer is checked against ours, so both do the same work.
// The throughput column shows a flat time per byte (linear time) at a glance.
//   text_bench [PAIRS] [LARGEST-MB]     (defaults 15 and 16)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../common/pairbench.h"
#include "sjisfind_oracle.h"
#include "textutil.h"

using pairbench::keep;
using pairbench::seconds;

namespace {

// A page-like Shift_JIS text of n bytes: markup, ASCII and double-byte characters in whole
// 42-byte units, filled up with "x" and ending in `ending`.
std::string sample(std::size_t n, const char *ending) {
  static const char unit[] = "<td>1 + 1 = 2</td>\x82\xA0\x82\xA2 a=b&c \x83\x5C\\ <b>x</b>\n";
  const std::size_t body = n - std::strlen(ending);
  std::string s;
  s.reserve(n);
  while (s.size() + sizeof unit - 1 <= body) s += unit;
  s.resize(body, 'x');
  return s + ending;
}

// Blocks as callers hold them, prepared before the timed part.
struct blocks {
  std::vector<char *> b;
  std::vector<int> capacity;
  blocks(const std::string &text, long n) : b(n), capacity(n, static_cast<int>(text.size())) {
    for (char *&p : b) {
      p = static_cast<char *>(std::malloc(text.size() + 1));
      std::memcpy(p, text.c_str(), text.size() + 1);
    }
  }
  ~blocks() {
    for (char *p : b) std::free(p);
  }
};

std::string rebuild(const std::string &text, const char *open, const char *close,
                    const std::string &replacement) {
  std::string out;
  out.reserve(text.size());
  const std::size_t openlen = std::strlen(open), closelen = close ? std::strlen(close) : 0;
  std::size_t at = 0, hit;
  while ((hit = text.find(open, at)) != std::string::npos) {
    out.append(text, at, hit - at).append(replacement);
    at = hit + openlen;
    if (close) {
      std::size_t end = text.find(close, at);
      if (end == std::string::npos) return out;
      at = end + closelen;
    }
  }
  out.append(text, at, std::string::npos);
  return out;
}

// The baseline of urlencode: byte by byte, no character boundaries, the usual if-chain.
int plainencode(const char *src, char *dst) {
  static const char hex[] = "0123456789ABCDEF";
  char *d = dst;
  for (const unsigned char *s = reinterpret_cast<const unsigned char *>(src); *s; ++s) {
    unsigned char c = *s;
    if ((c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      *d++ = static_cast<char>(c);
    } else if (c == ' ') {
      *d++ = '+';
    } else {
      *d++ = '%';
      *d++ = hex[c >> 4];
      *d++ = hex[c & 15];
    }
  }
  *d = '\0';
  return static_cast<int>(d - dst);
}

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "baseline disagrees with ours: %s\n", what);
    std::exit(1);
  }
}

// Applies a replacer to one copy of text and gives the result back as a string.
template <class R>
std::string once(const std::string &text, R replace) {
  blocks one(text, 1);
  replace(one.b[0], one.capacity[0]);
  return one.b[0];
}

// Times a call of ours against a call of the baseline, each repeated as often as a sample
// needs, with its result kept.
template <class A, class B>
pairbench::result repeatedcalls(A ours, B base, int pairs) {
  return pairbench::compare(
      [&](long reps) {
        return seconds([&] {
          for (long i = 0; i < reps; ++i) keep(ours());
        });
      },
      [&](long reps) {
        return seconds([&] {
          for (long i = 0; i < reps; ++i) keep(base());
        });
      },
      pairs);
}

}  // namespace

int main(int argc, char **argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 15;
  const std::size_t top = (argc > 2 ? std::atoi(argv[2]) : 16) * (std::size_t(1) << 20);
  std::vector<std::size_t> sizes;
  for (std::size_t n = 1 << 10; n <= top; n *= 4) sizes.push_back(n);

  for (std::size_t n : sizes) {
    const std::string text = sample(n, "</table>");
    const char *t = text.c_str();
    check(sjisfind(t, "</table>") == std::strstr(t, "</table>"), "sjisfind");
    auto r = repeatedcalls([&] { return sjisfind(t, "</table>"); },
                           [&] { return std::strstr(t, "</table>"); }, pairs);
    pairbench::print("sjisfind", "strstr", n, r);
  }

  for (std::size_t n : sizes) {
    std::string text(n - 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = (i % 2) ? '\x81' : '\x82';
    text += "\x81\x82";   // the first match on a boundary
    const char *t = text.c_str();
    check(sjisfind(t, "\x81\x82") == oraclefind(t, "\x81\x82") &&
              sjisfind(t, "\x81\x82") == t + n - 2, "sjisfind in lead bytes");
    auto r = repeatedcalls([&] { return sjisfind(t, "\x81\x82"); },
                           [&] { return oraclefind(t, "\x81\x82"); }, pairs);
    pairbench::print("sjisfind-lead", "byte walk", n, r);
  }

  for (std::size_t n : sizes) {
    const std::string text = sample(n, "");
    auto ours = [](char *&b, int &c) { replaceall(b, c, "a=", "a<=>"); };
    check(once(text, ours) == rebuild(text, "a=", nullptr, "a<=>"), "replaceall");
    auto r = pairbench::compare(
        [&](long reps) {
          blocks in(text, reps);
          return seconds([&] {
            for (long i = 0; i < reps; ++i) keep(replaceall(in.b[i], in.capacity[i], "a=", "a<=>"));
          });
        },
        [&](long reps) {
          std::vector<std::string> out(reps);
          return seconds([&] {
            for (long i = 0; i < reps; ++i) out[i] = rebuild(text, "a=", nullptr, "a<=>");
          });
        },
        pairs);
    pairbench::print("replaceall", "std::string", n, r);
  }

  for (std::size_t n : sizes) {
    const std::string text = sample(n, "");
    auto ours = [](char *&b, int &c) { replacerange(b, c, "<", ">", ""); };
    check(once(text, ours) == rebuild(text, "<", ">", ""), "replacerange");
    auto r = pairbench::compare(
        [&](long reps) {
          blocks in(text, reps);
          return seconds([&] {
            for (long i = 0; i < reps; ++i) keep(replacerange(in.b[i], in.capacity[i], "<", ">", ""));
          });
        },
        [&](long reps) {
          std::vector<std::string> out(reps);
          return seconds([&] {
            for (long i = 0; i < reps; ++i) out[i] = rebuild(text, "<", ">", "");
          });
        },
        pairs);
    pairbench::print("replacerange", "std::string", n, r);
  }

  for (std::size_t n : sizes) {
    const std::string text = sample(n, "");
    const int capacity = static_cast<int>(3 * n);
    std::string a(3 * n + 1, '#'), b(3 * n + 1, '#');
    urlencode(text.c_str(), &a[0], capacity);
    plainencode(text.c_str(), &b[0]);
    check(std::strcmp(a.c_str(), b.c_str()) == 0, "urlencode");
    auto r = repeatedcalls([&] { return urlencode(text.c_str(), &a[0], capacity); },
                           [&] { return plainencode(text.c_str(), &b[0]); }, pairs);
    pairbench::print("urlencode", "plain loop", n, r);
  }
  return 0;
}
