// Console details of the command-line tools that differ between platforms.
#pragma once
#include <string>
#include <vector>

void setbinaryoutput();          // standard output passes bytes unchanged (no CR LF rewriting)
const char *pathseparators();    // the platform's path separators, the preferred one first

// The command line's words in UTF-8. POSIX terminals hand them over as typed, which is UTF-8
// in a UTF-8 locale; on Windows argv holds them in the ANSI code page, which may lack the
// characters typed, so they are read from the wide command line instead (argv itself when
// that cannot be had).
std::vector<std::string> utf8arguments(int argc, char **argv);
