/*
 * Fills the console hooks for POSIX, where none of them need work.
 */
#include "binaryio.h"

void setbinaryoutput() {}
const char *pathseparators() { return "/"; }

std::vector<std::string> utf8arguments(int argc, char **argv) {
  return std::vector<std::string>(argv, argv + argc);
}
