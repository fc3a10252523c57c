// The seven DICTIONARY/1.0 exports of one build of the translation plug-in. The build's
// constants (name and language pair) and the service's address come from the build system;
// everything else is shared by both builds.
#include <cstring>
#include <new>

#include "hostblock.h"
#include "lexferry.h"
#include "pluginexport.h"

namespace {

const lexbuild kBuild = {LEXFERRY_BUILDNAME, LEXFERRY_LANGPAIR, LEXFERRY_SERVICE_HOST,
                         LEXFERRY_CLIENT_ID};
lexsettings g_settings;

const char kVersion[] = "DICTIONARY/1.0";

}  // namespace

PLUGIN_EXPORT int load(char *h, long len) {
  try {
    lexload(g_settings, h, len > 0 ? static_cast<std::size_t>(len) : 0);
  } catch (const std::bad_alloc &) {
    lexunload(g_settings);   // no folders rather than half of them
  }
  hostfree(h);
  return 1;
}

PLUGIN_EXPORT int unload() {
  lexunload(g_settings);
  return 1;
}

PLUGIN_EXPORT char *getversion(long *len) {
  const std::size_t n = sizeof kVersion - 1;
  char *block = hostalloc(n);
  if (block) std::memcpy(block, kVersion, n);
  if (len) *len = block ? static_cast<long>(n) : 0;
  return block;
}

PLUGIN_EXPORT int setdebug(char on) {
  g_settings.debug = on ? 1 : 0;
  return g_settings.debug;
}

PLUGIN_EXPORT int settempfolder(char *h, long len) {
  try {
    lexsettempfolder(g_settings, h, len > 0 ? static_cast<std::size_t>(len) : 0);
  } catch (const std::bad_alloc &) {
    // The earlier temp folder stays.
  }
  hostfree(h);
  return 1;
}

PLUGIN_EXPORT int setproxy(char *h, long len) {
  try {
    lexsetproxy(g_settings, h, len);
  } catch (const std::bad_alloc &) {
    lexsetproxy(g_settings, nullptr, -1);
  }
  // A length of 0 or less means the host handed over no block to free.
  if (len > 0) hostfree(h);
  return 1;
}

PLUGIN_EXPORT char *consult(char *h, long *len) {
  try {
    return lexconsult(kBuild, g_settings, h, len);
  } catch (...) {
    // lexconsult frees the host's block before anything that can throw.
    if (len) *len = 0;
    return nullptr;
  }
}
