// The bridge to the host product's script engine "zelrun.dll": loaded afresh for every
// answer, checked for its version, told the debug flag and the temp folder, then asked to
// make the answer from the work file. An engine that cannot be used gets a short Japanese
// error answer instead, made here.
#include <cstdint>
#include <cstring>
#include <string>

#include "dynlib.h"
#include "hostblock.h"
#include "lexferry.h"
#include "lexplatform.h"

namespace {

// "0115" with the first character in the most significant byte: engines before that lack
// the four-argument main function.
const std::uint32_t kMinimumVersion = 0x30313135u;

// The engine's functions. Their local names start with "engine" so that none reads like one
// of this plug-in's own exports of a similar name.
typedef std::uint32_t (*engineversionfn)();
typedef int (*enginedebugfn)(char);
typedef int (*enginetempfn)(const char *);
typedef char *(*enginemainfn)(const char *, char *, long *, char *);

// The error answers, in Shift_JIS: "（zelrun.dll" + reason + "）" CR LF, full-width brackets.
const char kOpen[] = "\x81\x69zelrun.dll";
const char kClose[] = "\x81\x6A\r\n";
const char kNotFound[] = "\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE7\x82\xC8\x82\xA2";   // is not found
const char kBroken[] = "\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xE9";             // is broken
const char kTooOld[] =
    "\x82\xCC\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93\x82\xAA\x8C\xC3\x82\xA2";          // its version is old

char *erroranswer(const char *reason, long *len) {
  std::size_t a = std::strlen(kOpen), b = std::strlen(reason), c = std::strlen(kClose);
  char *block = hostalloc(a + b + c);
  if (!block) {
    *len = 0;
    return nullptr;
  }
  std::memcpy(block, kOpen, a);
  std::memcpy(block + a, reason, b);
  std::memcpy(block + a + b, kClose, c);
  *len = static_cast<long>(a + b + c);
  return block;
}

template <class F>
F lookup(void *lib, const char *name) {
  return reinterpret_cast<F>(dynsym(lib, name));
}

}  // namespace

char *enginecall(const lexsettings &s, char *workpath, long *len, char *source) {
  void *lib = engineopen(s.enginefolder.c_str());
  if (!lib) return erroranswer(kNotFound, len);

  const char *reason = kBroken;
  char *answer = nullptr;
  bool answered = false;
  if (auto engineversion = lookup<engineversionfn>(lib, "CalcZelVersion")) {
    if (engineversion() < kMinimumVersion) {
      reason = kTooOld;
    } else {
      if (auto enginedebug = lookup<enginedebugfn>(lib, "SetDebug")) enginedebug(s.debug ? 1 : 0);
      if (auto enginetemp = lookup<enginetempfn>(lib, "SetTempFolder")) enginetemp(s.tempfolder.c_str());
      if (auto enginemain = lookup<enginemainfn>(lib, "CalcZelMainV3")) {
        answer = enginemain(s.pluginfolder.c_str(), workpath, len, source);
        answered = true;
      }
    }
  }
  dynclose(lib);
  return answered ? answer : erroranswer(reason, len);
}
