/*
** The message that lists the registrations that could not be written (see failures.h).
*/
#include "failures.h"
#include "texts.h"

// Maps a registration to its heading in the message; a value outside the three cases yields an
// empty heading.
static const char* itemline(SetupRegistration r) {
  switch (r) {
    case SETUP_REG_QUICKLAUNCH: return SETUP_TEXT_ITEM_QUICKLAUNCH;
    case SETUP_REG_STARTUP: return SETUP_TEXT_ITEM_STARTUP;
    case SETUP_REG_MANUALS: return SETUP_TEXT_ITEM_MANUALS;
  }
  return "";
}

std::string failuremessage(const std::vector<SetupFailure>& failures) {
  std::string text;
  // An empty result tells applychoices to show no message box.
  if (failures.empty()) return text;
  text = SETUP_TEXT_NOTWRITTEN "\n\n";
  for (const SetupFailure& f : failures) {
    text += itemline(f.registration);
    text += '\n';
    // Each folder tried gets its own indented line; a Startup failure with no folder recorded gets
    // only its heading.
    for (const std::string& folder : f.folders) {
      text += SETUP_TEXT_FOLDERINDENT;
      text += folder;
      text += '\n';
    }
  }
  text += "\n" SETUP_TEXT_NOTWRITTEN_HINT;
  return text;
}
