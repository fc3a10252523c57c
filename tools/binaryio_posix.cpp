#include "binaryio.h"

void setbinaryoutput() {}
const char *pathseparators() { return "/"; }
