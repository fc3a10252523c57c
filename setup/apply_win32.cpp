/*
** Apply and uninstall. The state of the registrations is nothing but the presence of the
** three shortcut files and the settings file (in the Windows folder and, where the system
** redirected the host's writes, in the VirtualStore), so each run makes them agree afresh.
** A path that cannot be composed (unknown folder, or too long) makes its step do nothing.
**
** The Startup shortcut has two homes. The folder composed from the profile's Japanese names
** is the real Startup folder of Japanese Windows XP; from Vista on, the profile keeps
** junctions only for the names of the start menu and its programs folder, and the Startup
** folder inside is "Startup" with a Japanese display name, so the composed folder does not
** exist; on other languages none of those names exist. The shortcut therefore goes into the
** composed folder where that exists, and otherwise (or when that folder refuses it) into the
** Startup folder that the shell reports for the user, the one Windows runs at sign-in.
** Removal clears both, so a registration made by either rule goes.
**
** A shortcut whose target exists but that no folder would take is reported once, after all
** three steps have run; a missing target is no failure, since there is nothing to register.
*/
#include "apply.h"
#include "failures.h"
#include "shortcut.h"
#include "texts.h"

#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

static void deletepath(const char* folder, const char* tail) {
  char path[SETUP_PATH_MAX];
  if (composepath(path, folder, tail)) DeleteFileA(path);
}

static bool towide(const char* text, WCHAR* out) {
  return MultiByteToWideChar(CP_ACP, 0, text, -1, out, SETUP_PATH_MAX) > 0;
}

/* A UTF-16 path as the message shows it; characters that the ANSI code page lacks become
** the code page's default character. */
static std::string toansi(const WCHAR* text) {
  char out[SETUP_PATH_MAX * 2];
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr) <= 0) return "?";
  return out;
}

/* The user's Startup folder as the shell reports it, in UTF-16 (its names may lie outside
** the ANSI code page), and the shortcut's path in it. The folder is not verified, so the
** shell neither creates it nor hides it when it is missing. False when the shell knows no
** such folder or the shortcut's path would not fit. */
static bool shellstartup(WCHAR* folder, WCHAR* link) {
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_DONT_VERIFY, nullptr,
                              SHGFP_TYPE_CURRENT, folder)) ||
      !folder[0])
    return false;
  static const WCHAR tail[] = L"\\Ondrel.lnk";
  size_t n = lstrlenW(folder);
  if (n + sizeof tail / sizeof tail[0] > SETUP_PATH_MAX) return false;
  lstrcpyW(link, folder);
  lstrcpyW(link + n, tail);
  return true;
}

static bool isfolder(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static void addfailure(std::vector<SetupFailure>* failures, SetupRegistration r,
                       std::vector<std::string> folders) {
  SetupFailure f;
  f.registration = r;
  f.folders = std::move(folders);
  failures->push_back(std::move(f));
}

/* Writes the shortcut folder+linktail to programfolder+targettail, or deletes it. */
static void registration(bool wanted, SetupRegistration which, const char* linkfolder,
                         const char* linktail, const char* targetfolder, const char* targettail,
                         const char* arguments, std::vector<SetupFailure>* failures) {
  char link[SETUP_PATH_MAX], target[SETUP_PATH_MAX];
  if (!composepath(link, linkfolder, linktail)) return;
  if (!wanted) {
    DeleteFileA(link);
    return;
  }
  WCHAR widelink[SETUP_PATH_MAX];
  if (!composepath(target, targetfolder, targettail) || !towide(link, widelink)) return;
  if (writeshortcut(widelink, "", target, arguments) == SHORTCUT_NOTSAVED)
    addfailure(failures, which, {linkfolder});
}

static void startup(bool wanted, const SetupFolders& f, std::vector<SetupFailure>* failures) {
  char composed[SETUP_PATH_MAX];
  bool havecomposed = composepath(composed, f.StartupFolder, SETUP_NAME_HOSTLINK) != 0;
  WCHAR shellfolder[SETUP_PATH_MAX], shelllink[SETUP_PATH_MAX];
  bool haveshell = shellstartup(shellfolder, shelllink);
  if (!wanted) {
    if (havecomposed) DeleteFileA(composed);
    if (haveshell) DeleteFileW(shelllink);
    return;
  }
  char target[SETUP_PATH_MAX];
  if (!composepath(target, f.ProgramFolder, SETUP_NAME_HOSTEXE)) return;

  std::vector<std::string> tried;
  WCHAR widecomposed[SETUP_PATH_MAX];
  bool composedtried = false;
  if (havecomposed && isfolder(f.StartupFolder) && towide(composed, widecomposed)) {
    ShortcutResult r = writeshortcut(widecomposed, "", target, SETUP_HOST_ICONARG);
    if (r != SHORTCUT_NOTSAVED) return;   /* written, or no host to register */
    composedtried = true;
    tried.push_back(f.StartupFolder);
  }
  /* On Japanese XP the shell names the composed folder itself: one refusal is enough. */
  if (haveshell && !(composedtried && lstrcmpiW(widecomposed, shelllink) == 0)) {
    ShortcutResult r = writeshortcut(shelllink, "", target, SETUP_HOST_ICONARG);
    if (r != SHORTCUT_NOTSAVED) return;
    tried.push_back(toansi(shellfolder));
  }
  if (tried.empty()) {
    /* No folder was there to try. Only a host that exists is missed. */
    FILE* probe = std::fopen(target, "rb");
    if (!probe) return;
    std::fclose(probe);
    if (f.StartupFolder[0]) tried.push_back(f.StartupFolder);
  }
  addfailure(failures, SETUP_REG_STARTUP, tried);
}

void applychoices(const SetupChoices& c, const SetupFolders& f, HWND owner) {
  if (c.uninstall) {
    deletepath(f.QuickLaunchFolder, SETUP_NAME_HOSTLINK);
    startup(false, f, nullptr);
    deletepath(f.ProgramFolder, SETUP_NAME_MANUALSLINK);
    int answer = MessageBoxA(owner, SETUP_TEXT_KEEPSETTINGS, "", MB_YESNO | MB_ICONEXCLAMATION);
    if (answer == IDYES) return;
    /* A host without a manifest that wrote the Windows folder as a standard user really wrote
    ** the VirtualStore copy; this tool runs unredirected, so it removes both itself. */
    if (f.SettingsFilePath[0]) DeleteFileA(f.SettingsFilePath);
    if (f.VirtualStoreSettingsPath[0]) DeleteFileA(f.VirtualStoreSettingsPath);
    return;
  }
  std::vector<SetupFailure> failures;
  registration(c.quicklaunch, SETUP_REG_QUICKLAUNCH, f.QuickLaunchFolder, SETUP_NAME_HOSTLINK,
               f.ProgramFolder, SETUP_NAME_HOSTEXE, "", &failures);
  startup(c.startup, f, &failures);
  registration(c.manuals, SETUP_REG_MANUALS, f.ProgramFolder, SETUP_NAME_MANUALSLINK,
               f.ProgramFolder, SETUP_NAME_MANUALS, "", &failures);
  std::string message = failuremessage(failures);
  if (!message.empty()) MessageBoxA(owner, message.c_str(), "", MB_OK | MB_ICONEXCLAMATION);
}
