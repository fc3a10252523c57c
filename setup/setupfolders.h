/*
** The setup tool's folder set and the paths it composes over it. The set is computed once,
** from the module path, three environment variables and the Windows version alone; the shell
** is never asked. This file is platform-free so that every rule of it can be tested
** natively; setupfolders_win32.cpp gathers the inputs from the running system.
**
** A folder that cannot be known (its variable unset or empty, or a value or composed path
** that does not fit into SETUP_PATH_MAX bytes) is kept as an empty text, and composepath()
** refuses to build a path on an empty folder: the registrations that need it then do
** nothing, rather than touch a truncated or root-relative path.
*/
#ifndef ONDREL_SETUP_SETUPFOLDERS_H
#define ONDREL_SETUP_SETUPFOLDERS_H

#include <cstddef>

enum { SETUP_PATH_MAX = 260 };     /* the platform's path limit, terminator included */
enum { SETUP_MODULEPATH_MAX = 256 }; /* buffer size of the module-name query */
enum { SETUP_PLATFORM_NT = 2 };     /* VER_PLATFORM_WIN32_NT */

struct SetupFolders {
  char ProgramFolder[SETUP_PATH_MAX];
  char WindowsFolder[SETUP_PATH_MAX];
  char ProfileFolder[SETUP_PATH_MAX];
  char StartupFolder[SETUP_PATH_MAX];
  char QuickLaunchFolder[SETUP_PATH_MAX];
  char LocalAppDataFolder[SETUP_PATH_MAX];
  char SettingsFilePath[SETUP_PATH_MAX];
  /* Where the system keeps the settings file when it redirected a legacy host's write to the
  ** Windows folder: LocalAppDataFolder\VirtualStore\<WindowsFolder without its drive>. */
  char VirtualStoreSettingsPath[SETUP_PATH_MAX];
};

/* What the folder set is computed from. A null text is an unset variable (or, for the
** module path, a failed query); modulepathlen is what the query returned. */
struct SetupInputs {
  const char* modulepath;
  size_t modulepathlen;
  const char* windir;
  const char* userprofile;
  unsigned long platformid;
  unsigned long majorversion;
  const char* localappdata;
};

/* Fills the folders of the set; the two settings-file paths are left empty. */
void computesetupfolders(const SetupInputs& in, SetupFolders* folders);

/* Composes the two settings-file paths at the dialog's start: "\Ondrel.ini" in the Windows
** folder, and its VirtualStore copy. The copy's path stays empty (nothing to delete there)
** when LOCALAPPDATA is unknown, when the Windows folder does not begin with a drive letter
** and a colon followed by nothing or a backslash, or when the path does not fit. */
void composesettingspaths(SetupFolders* folders);

/* Composes folder + tail (tail starts with a backslash) into out[SETUP_PATH_MAX]. Returns 1
** on success; 0, with out empty, when the folder is empty or the result does not fit. */
int composepath(char* out, const char* folder, const char* tail);

/* Gathers the inputs from the running system and computes the set (Windows only). */
void loadsetupfolders(SetupFolders* folders);

#endif
