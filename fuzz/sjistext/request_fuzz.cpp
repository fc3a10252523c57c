// The sample text plug-in through its request export, as a host calls it: the input as a
// whole request, then as the text of each command. Every answer must be one of the frame's
// forms, in UTF-8 only where the request's header says UTF-8 (a Charset line at the start of
// a line after a CR LF, before the empty line; never text inside a value, which runs to the
// next CR), and the commands must agree with each other: a text that Length refuses is
// refused by the others, the substring from 0 of every character is the text itself (as the
// frame writes a value: control bytes as spaces, stray bytes and user-defined characters as
// ・), and FullWidth gives well-formed text that FullWidth leaves as it is; no value holds a
// control byte.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codepage.h"
#include "hostblock.h"

extern "C" char *request(char *block, long *len);

namespace {

const std::string kOk = "SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\nResult: ";
const std::string kBad = "SAORI/1.0 400 Bad Request\r\n\r\n";

// Whether the request's header names UTF-8: its lines are what lies between CR LFs (a bare
// LF or CR starts none), up to the first empty one; the first Charset line decides.
bool labelledutf8(const std::string &request) {
  std::string text = request.substr(0, request.find('\0'));
  std::size_t at = text.find("\r\n");
  while (at != std::string::npos) {
    std::size_t start = at + 2;
    std::size_t end = text.find('\r', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.empty()) return false;
    if (line.compare(0, 8, "Charset:") == 0) {
      std::string value = line.substr(8);
      std::size_t first = value.find_first_not_of(" \t"), last = value.find_last_not_of(" \t");
      value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
      for (char &c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return value == "utf-8" || value == "utf8";
    }
    at = text.find("\r\n", start);
  }
  return false;
}

std::string ask(const std::string &bytes) {
  char *block = hostalloc(bytes.size());
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  long len = static_cast<long>(bytes.size());
  char *answer = request(block, &len);
  if (!answer) std::abort();
  std::string a(answer, static_cast<std::size_t>(len));
  hostfree(answer);
  if (a.compare(0, 10, "SAORI/1.0 ") != 0 || a.size() < 4 || a.compare(a.size() - 4, 4, "\r\n\r\n") != 0)
    std::abort();
  if (a.find("\r\nCharset: UTF-8\r\n") != std::string::npos && !labelledutf8(bytes)) std::abort();
  return a;
}

// The Result value, or "\n400" for the 400 answer (a value never holds a CR).
std::string result(const std::string &command, const std::string &argument) {
  std::string a = ask("EXECUTE SAORI/1.0\r\nArgument0: " + command + "\r\nArgument1: " + argument + "\r\n\r\n");
  if (a == kBad) return "\n400";
  if (a.compare(0, kOk.size(), kOk) != 0) std::abort();
  return a.substr(kOk.size(), a.size() - kOk.size() - 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  ask(input);
  // The text as the frame reads it from an argument line: up to a CR or a NUL.
  std::string text = input.substr(0, input.find_first_of(std::string("\r\0", 2)));
  std::string length = result("Length", text);
  std::string whole = result("Substring", "0,999999999," + text);
  std::string full = result("FullWidth", text);
  if (length == "\n400") {
    if (whole != "\n400" || full != "\n400") std::abort();
    return 0;
  }
  // Control bytes come back as spaces (a value is one line of the answer): no answer holds
  // one, and FullWidth, which widens spaces, is only idempotent on texts without them.
  std::string clean = text;
  bool controls = false;
  for (char &c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ', controls = true;
  clean = sjiswithoutstrays(clean.data(), clean.size());
  if (whole != clean || full == "\n400") std::abort();
  for (char c : full)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  if (result("Length", full) == "\n400") std::abort();
  if (!controls && result("FullWidth", full) != full) std::abort();
  return 0;
}
