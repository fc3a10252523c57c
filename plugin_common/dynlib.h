// Loading a shared library at run time and finding its functions by name.
#pragma once
#include <string>

void *dynopen(const char *path, std::string *error);   // null on failure, error filled in
void *dynsym(void *lib, const char *name);             // null when the library lacks it
void dynclose(void *lib);
