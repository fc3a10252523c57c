/*
** The shortcut writer: checks that the target can be read, then sets path, arguments and
** description on a shell link object and saves it through its IPersistFile. COM lives for
** this one call only (apartment model, initialised and uninitialised here).
*/
#include "shortcut.h"
#include "setupfolders.h"

#include <objbase.h>
#include <shlobj.h>
#include <cstdio>

/* The three identities, spelt out so that no import library is needed for them. */
static const CLSID kClsidShellLink = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID kIidShellLinkA = {
    0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID kIidPersistFile = {
    0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

ShortcutResult writeshortcut(const WCHAR* linkpath, const char* description, const char* target,
                             const char* arguments) {
  FILE* probe = std::fopen(target, "rb");
  if (!probe) return SHORTCUT_NOTARGET;
  std::fclose(probe);

  ShortcutResult result = SHORTCUT_NOTSAVED;
  CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(kIidPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(link->SetPath(target)) && SUCCEEDED(link->SetArguments(arguments)) &&
          SUCCEEDED(link->SetDescription(description)) && SUCCEEDED(file->Save(linkpath, TRUE)))
        result = SHORTCUT_SAVED;
      file->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return result;
}

BOOL CreateShortcut(const char* linkpath, const char* description, const char* target,
                    const char* arguments) {
  WCHAR widepath[SETUP_PATH_MAX];
  if (MultiByteToWideChar(CP_ACP, 0, linkpath, -1, widepath, SETUP_PATH_MAX) <= 0) {
    /* A link path that does not fit is refused like a missing target: COM is not touched. */
    return FALSE;
  }
  return writeshortcut(widepath, description, target, arguments) == SHORTCUT_SAVED;
}
