// POSIX folder paths end in a slash.
#include "sumfetch.h"

char folderseparator() { return '/'; }
