// What the translation plug-in does differently per platform: the path separator, the mark
// that ends the engine folder, and loading the script engine library.
#pragma once

extern const char kPathSeparator;   // '\\' on Windows, '/' elsewhere
extern const char kEngineMark[];    // the separator and "plugin", in lower case

// Loads "zelrun.dll" by the platform's normal search, else from enginefolder with the current
// directory switched there for the load and restored afterwards. Null when neither worked.
void *engineopen(const char *enginefolder);
