/*
** Computation of the setup tool's folder set from its inputs, and of the settings-file paths
** over it (see setupfolders.h). The Startup folder's names depend on the Windows major
** version, the variable behind the profile folder on the platform id; the two choices are
** independent.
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
  copyvalue(f->LocalAppDataFolder, in.localappdata);
}

void composesettingspaths(SetupFolders* f) {
  composepath(f->SettingsFilePath, f->WindowsFolder, SETUP_NAME_SETTINGS);

  /* The system mirrors a redirected file under the same path without its drive: a write to
  ** C:\Windows\Ondrel.ini lands in VirtualStore\Windows\Ondrel.ini. A folder on no drive
  ** (a network path) or relative to a drive's current folder has no such mirror. */
  f->VirtualStoreSettingsPath[0] = '\0';
  const char* w = f->WindowsFolder;
  bool letter = (w[0] >= 'A' && w[0] <= 'Z') || (w[0] >= 'a' && w[0] <= 'z');
  if (!letter || w[1] != ':' || (w[2] != '\0' && w[2] != '\\')) return;
  /* The drive's root "C:\" mirrors to VirtualStore itself. No other trailing backslash is
  ** cut: in Shift_JIS it may be the second byte of a character. */
  size_t n = std::strlen(w + 2);
  if (n == 1) n = 0;
  char tail[SETUP_PATH_MAX];
  static const char store[] = SETUP_NAME_VIRTUALSTORE;
  static const char name[] = SETUP_NAME_SETTINGS;
  if (sizeof store - 1 + n + sizeof name > sizeof tail) return;
  std::memcpy(tail, store, sizeof store - 1);
  std::memcpy(tail + sizeof store - 1, w + 2, n);
  std::memcpy(tail + sizeof store - 1 + n, name, sizeof name);
  composepath(f->VirtualStoreSettingsPath, f->LocalAppDataFolder, tail);
}
