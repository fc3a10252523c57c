// Code-page conversions on POSIX systems: the ANSI code page is CP932, converted with glibc's
// iconv. iconv stops at the first character it cannot convert; we then write the default
// character that Windows would write and go on after that character, so both platforms give
// the same bytes for the same input. The strict conversion stops there instead.
#include <iconv.h>

#include <cerrno>
#include <new>

#include "codepage.h"

namespace {

const char kAnsi[] = "CP932";

// The length of the well-formed UTF-8 character at p (at most n bytes available), or 0.
std::size_t utf8length(const unsigned char *p, std::size_t n) {
  unsigned char c = p[0];
  std::size_t len;
  unsigned int min;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) len = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, min = 0x10000;
  else return 0;
  if (n < len) return 0;
  unsigned int cp = c & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// How many input bytes the character at p takes, when iconv has refused it. fromutf8 tells
// the direction.
std::size_t skiplength(const char *p, std::size_t n, bool fromutf8) {
  if (fromutf8) {
    std::size_t len = utf8length(reinterpret_cast<const unsigned char *>(p), n);
    return len ? len : 1;
  }
  // As Windows reads code page 932: a lead byte (up to 0xFC, the user-defined and IBM rows
  // included) takes the byte after it into the one default character, unless that is a zero
  // byte.
  unsigned char c = static_cast<unsigned char>(p[0]);
  bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  return (lead && n > 1 && p[1] != '\0') ? 2 : 1;
}

// An open converter, closed however the conversion ends.
class converter {
 public:
  converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
  ~converter() {
    if (open()) iconv_close(m_cd);
  }
  converter(const converter &) = delete;
  converter &operator=(const converter &) = delete;
  bool open() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  // Converts from in on, appending to out, until the input is used up (true) or iconv refuses
  // a character (false, with errno EILSEQ or EINVAL and in at that character).
  bool run(char *&in, std::size_t &left, std::string &out) {
    char chunk[4096];
    while (left > 0) {
      char *dst = chunk;
      std::size_t room = sizeof chunk;
      std::size_t r = iconv(m_cd, &in, &left, &dst, &room);
      int error = errno;
      out.append(chunk, static_cast<std::size_t>(dst - chunk));
      if (r == static_cast<std::size_t>(-1) && error != E2BIG) {
        errno = error;
        return false;
      }
    }
    return true;
  }
  // The whole text, or false at the first character the other side lacks.
  bool all(const char *text, std::size_t n, std::string &out) {
    out.clear();
    char *in = const_cast<char *>(text);
    return run(in, n, out);
  }

 private:
  iconv_t m_cd;
};

bool convert(const char *to, const char *from, bool fromutf8, const char *fallback,
             const char *text, std::size_t n, std::string &out) {
  out.clear();
  if (n == 0) return true;
  converter cd(to, from);
  if (!cd.open()) return false;
  try {
    char *in = const_cast<char *>(text);
    std::size_t left = n;
    while (!cd.run(in, left, out)) {
      // EILSEQ: a character the other side lacks or a malformed one; EINVAL: cut off at the end.
      std::size_t skip = errno == EINVAL ? left : skiplength(in, left, fromutf8);
      out += fallback;
      // Windows goes through UTF-16, where a character beyond U+FFFF is two units, and each
      // unit becomes a default character of its own.
      if (fromutf8 && skip == 4) out += fallback;
      in += skip;
      left -= skip;
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

}  // namespace

bool sjistoutf8(const char *text, std::size_t n, std::string &out) {
  return ansitoutf8(text, n, out);   // the ANSI code page here is CP932
}

strictconversion utf8tosjisstrict(const char *text, std::size_t n, std::string &out) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  for (std::size_t i = 0; i < n;) {
    std::size_t len = utf8length(p + i, n - i);
    if (!len) return strictconversion::notutf8;
    i += len;
  }
  out.clear();
  if (n == 0) return strictconversion::ok;
  std::string named = cp932names(text, n);
  converter there(kAnsi, "UTF-8");
  if (!there.open()) return strictconversion::failed;
  if (!there.all(named.data(), named.size(), out)) return strictconversion::unmappable;
  // glibc's CP932 also takes the best-fit forms (U+00A5 becomes 0x5C, which reads back as a
  // backslash); Windows refuses those under WC_NO_BEST_FIT_CHARS. A text that does not come
  // back as itself held one of them.
  converter back("UTF-8", kAnsi);
  if (!back.open()) return strictconversion::failed;
  std::string again;
  if (!back.all(out.data(), out.size(), again) || again != named) return strictconversion::unmappable;
  return strictconversion::ok;
}

bool ansitoutf8(const char *text, std::size_t n, std::string &out) {
  return convert("UTF-8", kAnsi, false, "\xE3\x83\xBB", text, n, out);
}

bool utf8toansi(const char *text, std::size_t n, std::string &out) {
  return convert(kAnsi, "UTF-8", true, "?", text, n, out);
}
