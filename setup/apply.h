/*
** The work behind the setup dialog's OK button: make the three registrations agree with the
** boxes, or uninstall them and, unless the user keeps it, the host's settings file with its
** VirtualStore copy.
*/
#ifndef ONDREL_SETUP_APPLY_H
#define ONDREL_SETUP_APPLY_H

#include "setupfolders.h"

#include <windows.h>

struct SetupChoices {
  bool uninstall;     /* box 1001 */
  bool quicklaunch;   /* box 1017 */
  bool startup;       /* box 1018 */
  bool manuals;       /* box 1000 */
};

/* Carries out the choices over the folder set; `owner` owns the uninstall question and the
** message that follows setup mode's three steps when a shortcut that was to be written found
** no folder to take it. Every step runs whatever became of the one before; nothing is rolled
** back. */
void applychoices(const SetupChoices& choices, const SetupFolders& folders, HWND owner);

#endif
