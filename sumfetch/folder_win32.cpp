// Windows folder paths end in a backslash.
#include "sumfetch.h"

char folderseparator() { return '\\'; }
