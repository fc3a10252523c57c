// Console details of the command-line tools that differ between platforms.
#pragma once

void setbinaryoutput();          // standard output passes bytes unchanged (no CR LF rewriting)
const char *pathseparators();    // the platform's path separators, the preferred one first
