// Loading a shared library at run time and finding its functions by name.
//
// dynopen takes whatever path it is given, the way a person names a plug-in to pluginhost.
// A plug-in that loads a library of its own (the translation plug-in's script engine) uses the
// two others, which never search the places another user or a downloaded file can reach: a
// bare name is taken only from where it is already installed, and everything else only by
// its full path.
#pragma once
#include <string>

void *dynopen(const char *path, std::string *error);   // null on failure, error filled in
void *dynsym(void *lib, const char *name);             // null when the library lacks it
void dynclose(void *lib);

// The library "name" (a bare file name) as the host system has it installed. Windows: the
// library of that name already loaded in the process (one more reference, which dynclose
// drops again), else the host program's own folder, else the system folder; never the
// current directory or PATH. POSIX: the dynamic loader's own search, which never looks in
// the current directory. Null when it is found nowhere or cannot be loaded, and for a name
// that holds a separator.
void *dynopeninstalled(const char *name);

// Exactly the library file at path, which must be a full path (POSIX: starting with "/";
// Windows: a drive letter, colon and separator, or a UNC path); null for any other path. On
// Windows the libraries it needs in turn are looked for in its own folder first.
void *dynopenfullpath(const char *path);
