/*
 * Shows the message in a modal, untitled OK box with no owner window.
 */
#include "message.h"
#include <windows.h>

void showmessage(const char *text) { MessageBoxA(nullptr, text, "", MB_OK); }
