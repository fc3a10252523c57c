/*
** The registrations that OK was to make but could not, and the one message that lists them.
** A registration counts here only when its target exists and a folder refused the shortcut
** (or was missing); a missing target means there is nothing to register, which is no failure.
** Platform-free, so that the message's text can be tested natively.
*/
#ifndef ONDREL_SETUP_FAILURES_H
#define ONDREL_SETUP_FAILURES_H

#include <string>
#include <vector>

enum SetupRegistration { SETUP_REG_QUICKLAUNCH, SETUP_REG_STARTUP, SETUP_REG_MANUALS };

struct SetupFailure {
  SetupRegistration registration;
  std::vector<std::string> folders;   /* ANSI texts, in the order they were tried */
};

/* The message in Shift_JIS, lines separated by LF: the head line, an empty line, each failure
** as its item line with one indented line per folder, an empty line and the hint. Empty when
** nothing failed, so that no message is shown. */
std::string failuremessage(const std::vector<SetupFailure>& failures);

#endif
