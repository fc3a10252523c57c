// Any bytes as a host's request block to the SAORI frame, with one command "Echo" that
// answers its parameter in brackets. Besides the frame's answer forms, the answer must say
// in its Charset line what it holds: a UTF-8 answer is well-formed UTF-8 and gives back the
// request's parameter as the host wrote it, but for the characters that the JIS standard
// names otherwise than code page 932, which come back under code page 932's names (the
// conversion to Shift_JIS and back loses nothing else, or the request is refused), and a
// Shift_JIS answer gives back the parameter's bytes unchanged; in either, each control byte
// of the parameter (below 0x20, and 0x7F) comes back as a space, so that it stays one line,
// and what code page 932 reads as no character or as a user-defined one comes back as ・:
// read into Unicode, no answer holds a C1 control or a private-use character.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codepage.h"
#include "hostblock.h"
#include "saori.h"

namespace {

bool echo(void *, const std::string &command, const std::string &argument, saorireply &reply) {
  if (command != "Echo") return false;
  reply.status = saoristatus::ok;
  reply.line("Result", "[" + argument + "]");
  return true;
}

bool wellformedutf8(const std::string &s) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s.data());
  std::size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    std::size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                    : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (!len || i + len > n) return false;
    unsigned long cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000) return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // The parameter as the request holds it, read the way the frame reads the text.
  std::string text(reinterpret_cast<const char *>(data), size);
  std::string argument;
  bool hasargument = getargument(text.c_str(), 1, argument) != 0;
  // A value is one line: each control byte of it comes back as a space.
  for (char &c : argument)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';

  char *block = hostalloc(size);
  if (size) std::memcpy(block, data, size);
  long len = static_cast<long>(size);
  char *answer = saorirequest(block, &len, echo, nullptr);
  if (!answer) std::abort();
  std::string a(answer, static_cast<std::size_t>(len));
  hostfree(answer);

  if (a == "SAORI/1.0 400 Bad Request\r\n\r\n" || a == "SAORI/1.0 204 No Content\r\n\r\n") return 0;
  const std::string sjis = "SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\n";
  const std::string utf8 = "SAORI/1.0 200 OK\r\nCharset: UTF-8\r\n";
  if (!hasargument) std::abort();
  const std::string value = "[" + argument + "]";
  const std::string result = "Result: " + sjiswithoutstrays(value.data(), value.size()) + "\r\n\r\n";
  if (a == sjis + result) {
    std::string read;
    if (!sjistoutf8(a.data(), a.size(), read) || !wellformedutf8(read)) std::abort();
    return 0;
  }
  const std::string named = cp932names(argument.data(), argument.size());
  const std::string result8 = "Result: [" + utf8withoutprivate(named.data(), named.size()) + "]\r\n\r\n";
  if (a == utf8 + result8 && wellformedutf8(a)) return 0;
  std::abort();
}
