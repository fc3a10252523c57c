// The one way a plug-in tells the user something: a message box with an OK button on
// Windows, the same text on standard error where plug-ins must never open windows.
#pragma once

void showmessage(const char *text);
