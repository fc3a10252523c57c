// zelrun: a sample script engine for the translation plug-in. The host product brings its own
// engine of this name; this one only shows what an engine has to do and lets the package be
// tried end to end: it takes the translated text out of the result page of the stand-in
// translation service that the tests and the demo run (samples/standin), and answers with it.
//
// What binds every engine: the library is "zelrun.dll"; CalcZelVersion and CalcZelMainV3 are
// exported (SetDebug and SetTempFolder may be); the version is at least "0115"; the answer is
// a host memory block (the host frees it) with its length written back; the two blocks
// handed in stay the plug-in's.
//
// It is written without the C++ run-time (no std::string, no exceptions): an engine is opened
// anew for every consult, and one that pulls in libstdc++ makes the dynamic loader bind all of
// it each time (README, Performance).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostblock.h"
#include "pluginexport.h"
#include "textutil.h"

namespace {

int g_debug = 0;

// The folder SetTempFolder gave, freed when the engine is unloaded.
struct folder {
  char *path = nullptr;
  ~folder() { std::free(path); }
} g_tempfolder;

// The page holds the translation in the text area named "translatedText".
const char kArea[] = "name=\"translatedText\"";
const char kAreaEnd[] = "</textarea>";

// The few character references the stand-in's pages use, turned back into characters, from
// [start, end) into out (never longer than the input). Returns the length written.
std::size_t unescape(const char *start, const char *end, char *out) {
  static const struct { const char *ref; char c; } refs[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::size_t o = 0;
  for (const char *p = start; p < end;) {
    bool done = false;
    if (*p == '&') {
      for (const auto &r : refs) {
        std::size_t n = std::strlen(r.ref);
        if (static_cast<std::size_t>(end - p) >= n && std::memcmp(p, r.ref, n) == 0) {
          out[o++] = r.c;
          p += n;
          done = true;
          break;
        }
      }
    }
    if (!done) out[o++] = *p++;
  }
  return o;
}

// The translated text of a result page as a host block (its length in *n). Null when the
// page holds none (*none is set then) or when memory ran out.
char *translation(const char *page, std::size_t *n, bool *none) {
  *none = true;
  const char *area = sjisfind(page, kArea);
  if (!area) return nullptr;
  const char *start = sjisfind(area, ">");
  if (!start) return nullptr;
  ++start;
  const char *end = sjisfind(start, kAreaEnd);
  if (!end) return nullptr;
  *none = false;
  char *answer = hostalloc(static_cast<std::size_t>(end - start));
  if (!answer) return nullptr;
  *n = unescape(start, end, answer);
  return answer;
}

// The work file as a NUL-terminated text (the page is the text before its first zero byte),
// in a malloc'd block. Null when it cannot be opened (*none is set then) or memory runs out.
char *readfile(const char *path, bool *none) {
  std::FILE *f = std::fopen(path, "rb");
  *none = !f;
  if (!f) return nullptr;
  std::size_t length = 0, room = 4096;
  char *text = static_cast<char *>(std::malloc(room + 1));
  while (text) {
    length += std::fread(text + length, 1, room - length, f);
    if (length < room) break;
    char *grown = static_cast<char *>(std::realloc(text, 2 * room + 1));
    if (!grown) std::free(text);
    text = grown;
    room *= 2;
  }
  std::fclose(f);
  if (text) text[length] = '\0';
  return text;
}

}  // namespace

PLUGIN_EXPORT std::uint32_t CalcZelVersion() { return 0x30313230u; }   // "0120"

PLUGIN_EXPORT int SetDebug(char on) {
  g_debug = on ? 1 : 0;
  return 1;
}

PLUGIN_EXPORT int SetTempFolder(const char *folder) {
  const char *given = folder ? folder : "";
  char *copy = static_cast<char *>(std::malloc(std::strlen(given) + 1));
  if (!copy) return 0;
  std::strcpy(copy, given);
  std::free(g_tempfolder.path);
  g_tempfolder.path = copy;
  return 1;
}

PLUGIN_EXPORT char *CalcZelMainV3(const char *, char *workpath, long *len, char *) {
  bool none = true;
  std::size_t n = 0;
  char *answer = nullptr;
  if (workpath) {
    if (char *page = readfile(workpath, &none)) {
      answer = translation(page, &n, &none);
      std::free(page);
    }
  }
  if (!answer) {
    if (g_debug && none) std::fprintf(stderr, "zelrun: no translation in %s\n", workpath ? workpath : "(none)");
    if (len) *len = 0;
    return nullptr;
  }
  if (len) *len = static_cast<long>(n);
  return answer;
}
