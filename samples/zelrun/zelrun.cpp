// zelrun: a sample script engine for the translation plug-in. The host product brings its own
// engine of this name; this one only shows what an engine has to do and lets the package be
// tried end to end: it takes the translated text out of the result page of the stand-in
// translation service that the tests and the demo run (samples/standin), and answers with it.
//
// What binds every engine: the library is "zelrun.dll"; CalcZelVersion and CalcZelMainV3 are
// exported (SetDebug and SetTempFolder may be); the version is at least "0115"; the answer is
// a host memory block (the host frees it) with its length written back; the two blocks
// handed in stay the plug-in's.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "hostblock.h"
#include "pluginexport.h"
#include "textutil.h"

namespace {

int g_debug = 0;
std::string g_tempfolder;

// The page holds the translation in the text area named "translatedText".
const char kArea[] = "name=\"translatedText\"";
const char kAreaEnd[] = "</textarea>";

// The few character references the stand-in's pages use, turned back into characters.
std::string unescape(const std::string &text) {
  static const struct { const char *ref; char c; } refs[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool done = false;
    if (text[i] == '&') {
      for (const auto &r : refs) {
        std::size_t n = std::strlen(r.ref);
        if (text.compare(i, n, r.ref) == 0) {
          out += r.c;
          i += n;
          done = true;
          break;
        }
      }
    }
    if (!done) out += text[i++];
  }
  return out;
}

// The translated text of a result page, or false when the page holds none.
bool translation(const std::string &page, std::string &out) {
  const char *area = sjisfind(page.c_str(), kArea);
  if (!area) return false;
  const char *start = sjisfind(area, ">");
  if (!start) return false;
  ++start;
  const char *end = sjisfind(start, kAreaEnd);
  if (!end) return false;
  out = unescape(std::string(start, end));
  return true;
}

bool readfile(const char *path, std::string &out) {
  // The file is closed also when the text cannot grow (the append throws).
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(std::fopen(path, "rb"), std::fclose);
  if (!f) return false;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
  // The work file ends with a zero byte: the page is the text before it.
  std::size_t nul = out.find('\0');
  if (nul != std::string::npos) out.resize(nul);
  return true;
}

}  // namespace

PLUGIN_EXPORT std::uint32_t CalcZelVersion() { return 0x30313230u; }   // "0120"

PLUGIN_EXPORT int SetDebug(char on) {
  g_debug = on ? 1 : 0;
  return 1;
}

PLUGIN_EXPORT int SetTempFolder(const char *folder) {
  try {
    g_tempfolder = folder ? folder : "";
  } catch (...) {
    return 0;
  }
  return 1;
}

PLUGIN_EXPORT char *CalcZelMainV3(const char *, char *workpath, long *len, char *) {
  try {
    std::string page, text;
    if (!workpath || !readfile(workpath, page) || !translation(page, text)) {
      if (g_debug) std::fprintf(stderr, "zelrun: no translation in %s\n", workpath ? workpath : "(none)");
      if (len) *len = 0;
      return nullptr;
    }
    char *answer = hostalloc(text.size());
    if (!answer) {
      if (len) *len = 0;
      return nullptr;
    }
    std::memcpy(answer, text.data(), text.size());
    if (len) *len = static_cast<long>(text.size());
    return answer;
  } catch (...) {
    if (len) *len = 0;
    return nullptr;
  }
}
