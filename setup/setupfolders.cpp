/*
** Computation of the setup tool's folder set from its inputs (see setupfolders.h). The
** Startup folder's names depend on the Windows major version, the variable behind the
** profile folder on the platform id; the two choices are independent.
*/
#include "setupfolders.h"
#include "texts.h"

#include <cstring>

int composepath(char* out, const char* folder, const char* tail) {
  out[0] = '\0';
  if (!folder || !folder[0]) return 0;
  size_t a = std::strlen(folder), b = std::strlen(tail);
  if (a + b >= SETUP_PATH_MAX) return 0;
  std::memcpy(out, folder, a);
  std::memcpy(out + a, tail, b + 1);
  return 1;
}

/* Copies an environment value; unset, empty or too long gives the empty (unknown) folder. */
static void copyvalue(char* out, const char* value) {
  out[0] = '\0';
  if (value && std::strlen(value) < SETUP_PATH_MAX) std::strcpy(out, value);
}

void computesetupfolders(const SetupInputs& in, SetupFolders* f) {
  std::memset(f, 0, sizeof *f);

  /* The module path cut at its last backslash. A query that filled its whole buffer may have
  ** been truncated, so its folder cannot be trusted. */
  if (in.modulepath && in.modulepathlen > 0 && in.modulepathlen < SETUP_MODULEPATH_MAX) {
    const char* last = std::strrchr(in.modulepath, '\\');
    if (last) {
      size_t n = static_cast<size_t>(last - in.modulepath);
      std::memcpy(f->ProgramFolder, in.modulepath, n);
      f->ProgramFolder[n] = '\0';
    }
  }

  copyvalue(f->WindowsFolder, in.windir);
  copyvalue(f->ProfileFolder, in.platformid == SETUP_PLATFORM_NT ? in.userprofile : in.windir);
  composepath(f->StartupFolder, f->ProfileFolder,
              in.majorversion >= 5 ? SETUP_NAME_STARTUP_WIDE : SETUP_NAME_STARTUP_NARROW);
  composepath(f->QuickLaunchFolder, f->ProfileFolder, SETUP_NAME_QUICKLAUNCH);
}
