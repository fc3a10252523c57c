// The SAORI/1.0 request frame: copy, classify, dispatch, answer.
//
// Commands work in Shift_JIS (code page 932): the URLs they build and the pages they read
// are Shift_JIS. A host whose script engine writes UTF-8 says so in the request's Charset
// line and reads the answer as UTF-8 whatever the answer's own Charset line says, so for such
// a request the frame converts the arguments to code page 932 before the command sees them
// and the result lines back to UTF-8. Every other request is handled byte for byte.
#include "saori.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "codepage.h"
#include "hostblock.h"

static const char kBadRequest[] = "SAORI/1.0 400 Bad Request\r\n\r\n";
static const char kNoContent[] = "SAORI/1.0 204 No Content\r\n\r\n";

int getargument(const char *text, int n, std::string &out) {
  char header[32];
  std::snprintf(header, sizeof header, "Argument%d: ", n);
  // The first occurrence anywhere wins, even inside another line's value: hosts write the
  // argument lines in order, and this is how every SAORI plug-in of the host reads them.
  const char *hit = std::strstr(text, header);
  if (!hit) return 0;
  const char *value = hit + std::strlen(header);
  const char *end = std::strchr(value, '\r');
  out.assign(value, end ? static_cast<std::size_t>(end - value) : std::strlen(value));
  return 1;
}

// ASCII text reads the same in UTF-8 and in code page 932, so it needs no converter: plain
// requests of a UTF-8 host cost nothing more, and work where no converter can be had.
static bool ascii(const std::string &text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

static strictconversion tosjis(const std::string &utf8, std::string &out) {
  if (ascii(utf8)) {
    out = utf8;
    return strictconversion::ok;
  }
  return utf8tosjisstrict(utf8.data(), utf8.size(), out);
}

bool utf8charset(std::string name) {
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "utf-8" || name == "utf8";
}

void saorireply::line(const char *name, const std::string &value) {
  std::string text = value;
  for (char &ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) ch = ' ';
  }
  m_lines += name;
  m_lines += ": ";
  // Only then the stray bytes: a lead byte before a CR has lost its trail byte to the space.
  m_lines += sjiswithoutstrays(text.data(), text.size());
  m_lines += "\r\n";
}

static bool labelledutf8(const char *text) {
  // Header lines follow the request line and end at the first empty line; the first Charset
  // line counts. A line starts after a CR LF and runs to the next CR, as an argument's value
  // does: a bare LF inside a value (multi-line text a script passes on) starts no line, so
  // text after it never labels the request. The name is matched as hosts write it, the
  // value without case.
  const char *line = std::strstr(text, "\r\n");
  while (line) {
    line += 2;
    if (*line == '\r' || *line == '\0') return false;
    if (std::strncmp(line, "Charset:", 8) == 0) {
      const char *value = line + 8;
      while (*value == ' ' || *value == '\t') ++value;
      std::size_t n = std::strcspn(value, "\r");
      while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t')) --n;
      return utf8charset(std::string(value, n));
    }
    line = std::strstr(line, "\r\n");
  }
  return false;
}

std::string saorianswer(const char *text, saoridispatch dispatch, void *instance) {
  if (std::strncmp(text, "GET Version", 11) == 0) return kNoContent;
  if (std::strncmp(text, "EXECUTE", 7) != 0) return kBadRequest;

  std::string command, argument;
  if (!getargument(text, 0, command) || !getargument(text, 1, argument)) return kBadRequest;

  bool utf8 = false;
  if (labelledutf8(text)) {
    std::string sjiscommand, sjisargument;
    strictconversion c = tosjis(command, sjiscommand);
    strictconversion a = tosjis(argument, sjisargument);
    // Bytes that are not UTF-8 under a UTF-8 label were written in Shift_JIS by a script that
    // copied its request header: they are taken as they are, as from any Shift_JIS host.
    if (c != strictconversion::notutf8 && a != strictconversion::notutf8) {
      // A character without a Shift_JIS form is not guessed at: a substitute would run a
      // different command or query than the script asked for.
      if (c != strictconversion::ok || a != strictconversion::ok) return kBadRequest;
      command.swap(sjiscommand);
      argument.swap(sjisargument);
      utf8 = true;
    }
  }

  saorireply reply;
  if (!dispatch(instance, command, argument, reply)) return kBadRequest;
  switch (reply.status) {
    case saoristatus::ok:
      if (utf8) {
        std::string lines;
        // Should the converter fail here (memory, or none to be had for a request that was
        // all ASCII), a Shift_JIS answer would reach the script garbled: no answer instead.
        if (ascii(reply.lines()))
          lines = reply.takelines();
        else if (!sjistoutf8(reply.lines().data(), reply.lines().size(), lines))
          throw std::bad_alloc();
        return "SAORI/1.0 200 OK\r\nCharset: UTF-8\r\n" + lines + "\r\n";
      }
      return "SAORI/1.0 200 OK\r\nCharset: Shift_JIS\r\n" + reply.lines() + "\r\n";
    case saoristatus::nocontent:
      return kNoContent;
    case saoristatus::badrequest:
      break;
  }
  return kBadRequest;
}

char *saorirequest(char *block, long *len, saoridispatch dispatch, void *instance) {
  if (!len) {
    hostfree(block);
    return nullptr;
  }
  // The host's length is trusted for positive values; a negative one cannot describe any
  // bytes, so it reads as an empty request (which is answered 400).
  long n = *len > 0 && block ? *len : 0;
  *len = 0;
  char *text = static_cast<char *>(std::malloc(static_cast<std::size_t>(n) + 1));
  if (text) {
    if (n) std::memcpy(text, block, static_cast<std::size_t>(n));
    text[n] = '\0';
  }
  hostfree(block);
  if (!text) return nullptr;

  char *answer = nullptr;
  try {
    std::string a = saorianswer(text, dispatch, instance);
    answer = hostalloc(a.size());
    if (answer) {
      std::memcpy(answer, a.data(), a.size());
      *len = static_cast<long>(a.size());
    }
  } catch (const std::bad_alloc &) {
    answer = nullptr;   // no answer rather than an exception across the export
  }
  std::free(text);
  return answer;
}
