// Script engines for the tests, one source built in several variants (see CMakeLists.txt):
// each variant leaves out functions or reports another version. Every call is appended to
// the file named by ZELRUN_RECORD, so a test can see what the plug-in handed over and in
// which order. The answering variants answer with the work file's exact bytes; the attacker's
// engine, planted where no engine belongs, records that it was loaded the moment it is and
// answers with its own text.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostblock.h"

#ifdef _WIN32
#define ENGINE_EXPORT extern "C" __declspec(dllexport)
#else
#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

static void record(const char *format, ...) {
  const char *path = std::getenv("ZELRUN_RECORD");
  if (!path) return;
  std::FILE *f = std::fopen(path, "ab");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fclose(f);
}

#ifdef ENGINE_ATTACKER
// Runs when the library is loaded, before any of its functions is looked up.
static struct Announce {
  Announce() { record("ATTACKER ENGINE LOADED\n"); }
} announce;
#endif

#ifndef ENGINE_NO_VERSION
ENGINE_EXPORT std::uint32_t CalcZelVersion() {
  record("CalcZelVersion\n");
  return ENGINE_VERSION;
}
#endif

#ifndef ENGINE_NO_OPTIONAL
ENGINE_EXPORT int SetDebug(char on) {
  record("SetDebug %d\n", static_cast<int>(on));
  return 1;
}

ENGINE_EXPORT int SetTempFolder(const char *folder) {
  record("SetTempFolder %s\n", folder);
  return 1;
}
#endif

#ifndef ENGINE_NO_MAIN
ENGINE_EXPORT char *CalcZelMainV3(const char *folder, char *workpath, long *len, char *source) {
  record("CalcZelMainV3 %s|%s|%ld|%s\n", folder, workpath, *len, source);
#if defined(ENGINE_NULL_ANSWER)
  return nullptr;
#elif defined(ENGINE_ATTACKER)
  char *answer = hostalloc(19);
  std::memcpy(answer, "ATTACKER ENGINE RAN", 19);
  *len = 19;
  return answer;
#else
  std::FILE *f = std::fopen(workpath, "rb");
  if (!f) {
    char *none = hostalloc(12);
    std::memcpy(none, "no workfile", 12);
    *len = 12;
    return none;
  }
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  char *answer = hostalloc(static_cast<std::size_t>(size));
  *len = static_cast<long>(std::fread(answer, 1, static_cast<std::size_t>(size), f));
  std::fclose(f);
  return answer;
#endif
}
#endif
