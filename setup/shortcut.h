/*
** The shell shortcut writer: one ".lnk" file through the shell's link object.
*/
#ifndef ONDREL_SETUP_SHORTCUT_H
#define ONDREL_SETUP_SHORTCUT_H

#include <windows.h>

/* Writes (or replaces) the shortcut `linkpath` to `target` with `arguments` and
** `description`, all ANSI texts. TRUE when the file was saved. A target that cannot be
** opened for reading gives FALSE before COM is touched. */
BOOL CreateShortcut(const char* linkpath, const char* description, const char* target,
                    const char* arguments);

/* What writeshortcut made of one shortcut. */
enum ShortcutResult {
  SHORTCUT_SAVED,      /* the file was written */
  SHORTCUT_NOTARGET,   /* the target cannot be opened for reading: nothing to point to */
  SHORTCUT_NOTSAVED    /* the link object or the folder refused: no file */
};

/* The same writer for a link path in UTF-16, which may name folders whose names the ANSI
** code page cannot spell (a shell folder of the user's); it tells a missing target apart
** from a shortcut that could not be saved. */
ShortcutResult writeshortcut(const WCHAR* linkpath, const char* description, const char* target,
                             const char* arguments);

#endif
