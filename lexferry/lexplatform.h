// What the translation plug-in does differently per platform: the path separator, the mark
// that ends the engine folder, and loading the script engine library.
#pragma once

extern const char kPathSeparator;    // '\\' on Windows, '/' elsewhere
extern const char kPathSeparators[]; // every byte that ends a folder name: "\\/" on Windows, "/" elsewhere
extern const char kEngineMark[];     // the separator and "plugin", in lower case

// Loads "zelrun.dll" where the system has it installed (dynopeninstalled: never from the
// current directory or PATH), else the file of that name in enginefolder by its full path
// (a relative folder is taken from the current directory first), with the current directory
// switched to the engine folder for the load and restored afterwards. Null when neither
// worked.
void *engineopen(const char *enginefolder);
