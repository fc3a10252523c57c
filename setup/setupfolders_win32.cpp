/*
** The folder set's inputs on Windows: the main module's path, "WINDIR", "USERPROFILE",
** "LOCALAPPDATA" and one GetVersionExA call.
*/
#include "setupfolders.h"

#include <windows.h>

/* A variable's value into buf; null when it is unset or does not fit. */
static const char* getvariable(const char* name, char* buf) {
  DWORD n = GetEnvironmentVariableA(name, buf, SETUP_PATH_MAX);
  if (n == 0 || n >= SETUP_PATH_MAX) return nullptr;
  return buf;
}

void loadsetupfolders(SetupFolders* folders) {
  char module[SETUP_MODULEPATH_MAX + 1] = {0};
  DWORD len = GetModuleFileNameA(nullptr, module, SETUP_MODULEPATH_MAX);
  module[SETUP_MODULEPATH_MAX] = '\0';   /* older systems leave a truncated name unterminated */

  char windir[SETUP_PATH_MAX], profile[SETUP_PATH_MAX], localappdata[SETUP_PATH_MAX];
  OSVERSIONINFOA version;
  ZeroMemory(&version, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;   /* 148 */
  GetVersionExA(&version);

  SetupInputs in;
  in.modulepath = len ? module : nullptr;
  in.modulepathlen = len;
  in.windir = getvariable("WINDIR", windir);
  in.userprofile = getvariable("USERPROFILE", profile);
  in.platformid = version.dwPlatformId;
  in.majorversion = version.dwMajorVersion;
  in.localappdata = getvariable("LOCALAPPDATA", localappdata);
  computesetupfolders(in, folders);
}
