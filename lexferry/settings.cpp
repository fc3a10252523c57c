// The plug-in's settings: the folders given to load and settempfolder, the engine folder
// derived from the plug-in folder, and the three-state proxy setting.
#include <cstring>

#include "lexferry.h"
#include "lexplatform.h"
#include "textutil.h"

std::string withoutseparator(const std::string &folder) {
  // Walk by characters so that the second byte of a double-byte character (0x5C is a valid
  // one) is never taken for a separator and cut off.
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < folder.size();) {
    last = i;
    i += (sjislead(static_cast<unsigned char>(folder[i])) && i + 1 < folder.size()) ? 2 : 1;
  }
  if (last != std::string::npos && last == folder.size() - 1 && folder[last] == kPathSeparator)
    return folder.substr(0, last);
  return folder;
}

std::string enginefolderof(const std::string &pluginfolder) {
  // Both texts are compared in lower case (A-Z only); the position found applies to the
  // original, whose letters keep their case. A match counts only where it ends a folder name,
  // so that the engine folder is always the plug-in folder or one of its parents: cut inside
  // a name, C:\PluginHost\x would give C:\Plugin, a folder that any user may make. The
  // mark starts with a one-byte separator, so the search may go on from the byte after a
  // match that ends inside a name.
  std::string lower = pluginfolder;
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::size_t marklength = std::strlen(kEngineMark);
  for (const char *from = lower.c_str(); const char *hit = sjisfind(from, kEngineMark); from = hit + 1) {
    char next = hit[marklength];
    if (next == '\0' || std::strchr(kPathSeparators, next))
      return pluginfolder.substr(0, static_cast<std::size_t>(hit - lower.c_str()) + marklength);
  }
  return pluginfolder;
}

static std::string textof(const char *bytes, std::size_t n) {
  // The host's text is used up to a zero byte inside it, as any C string would be.
  std::string t(bytes, n);
  std::size_t nul = t.find('\0');
  if (nul != std::string::npos) t.resize(nul);
  return t;
}

void lexload(lexsettings &s, const char *bytes, std::size_t n) {
  std::string folder = withoutseparator(textof(bytes, n));
  std::string engine = enginefolderof(folder);
  s.tempfolder = folder;
  s.enginefolder = engine;
  s.pluginfolder = folder;
  s.loaded = true;
}

void lexsettempfolder(lexsettings &s, const char *bytes, std::size_t n) {
  s.tempfolder = withoutseparator(textof(bytes, n));
}

void lexsetproxy(lexsettings &s, const char *bytes, long n) {
  s.haveproxy = false;
  s.proxy.clear();
  if (n < 0) return;
  s.proxy = n > 0 ? textof(bytes, static_cast<std::size_t>(n)) : std::string();
  s.haveproxy = true;
}

void lexunload(lexsettings &s) {
  s.loaded = false;
  s.pluginfolder.clear();
  s.enginefolder.clear();
  s.tempfolder.clear();
  s.haveproxy = false;
  s.proxy.clear();
}
