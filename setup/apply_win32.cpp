/*
** Apply and uninstall. The state of the registrations is nothing but the presence of the
** three shortcut files and the settings file (in the Windows folder and, where the system
** redirected the host's writes, in the VirtualStore), so each run makes them agree afresh.
** A path that cannot be composed (unknown folder, or too long) makes its step do nothing.
*/
#include "apply.h"
#include "shortcut.h"
#include "texts.h"

static void deletepath(const char* folder, const char* tail) {
  char path[SETUP_PATH_MAX];
  if (composepath(path, folder, tail)) DeleteFileA(path);
}

/* Writes the shortcut folder+linktail to programfolder+targettail, or deletes it. */
static void registration(bool wanted, const char* linkfolder, const char* linktail,
                         const char* targetfolder, const char* targettail,
                         const char* arguments) {
  char link[SETUP_PATH_MAX], target[SETUP_PATH_MAX];
  if (!composepath(link, linkfolder, linktail)) return;
  if (!wanted) {
    DeleteFileA(link);
    return;
  }
  if (composepath(target, targetfolder, targettail)) CreateShortcut(link, "", target, arguments);
}

void applychoices(const SetupChoices& c, const SetupFolders& f, HWND owner) {
  if (c.uninstall) {
    deletepath(f.QuickLaunchFolder, SETUP_NAME_HOSTLINK);
    deletepath(f.StartupFolder, SETUP_NAME_HOSTLINK);
    deletepath(f.ProgramFolder, SETUP_NAME_MANUALSLINK);
    int answer = MessageBoxA(owner, SETUP_TEXT_KEEPSETTINGS, "", MB_YESNO | MB_ICONEXCLAMATION);
    if (answer == IDYES) return;
    /* A host without a manifest that wrote the Windows folder as a standard user really wrote
    ** the VirtualStore copy; this tool runs unredirected, so it removes both itself. */
    if (f.SettingsFilePath[0]) DeleteFileA(f.SettingsFilePath);
    if (f.VirtualStoreSettingsPath[0]) DeleteFileA(f.VirtualStoreSettingsPath);
    return;
  }
  registration(c.quicklaunch, f.QuickLaunchFolder, SETUP_NAME_HOSTLINK, f.ProgramFolder,
               SETUP_NAME_HOSTEXE, "");
  registration(c.startup, f.StartupFolder, SETUP_NAME_HOSTLINK, f.ProgramFolder,
               SETUP_NAME_HOSTEXE, SETUP_HOST_ICONARG);
  registration(c.manuals, f.ProgramFolder, SETUP_NAME_MANUALSLINK, f.ProgramFolder,
               SETUP_NAME_MANUALS, "");
}
