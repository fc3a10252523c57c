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

#endif
