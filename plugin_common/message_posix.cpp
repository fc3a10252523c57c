/*
 * Writes a plug-in's message to standard error, followed by a newline.
 */
#include "message.h"
#include <cstdio>

void showmessage(const char *text) { std::fprintf(stderr, "%s\n", text); }
