// Files that a plug-in makes for itself under a fixed name (the calculator's page, the
// translator's page and work file) in folders that other users may be able to write: a shared
// temp folder, a plug-in folder. Whoever can write the folder can put something under the name
// before the plug-in comes: a link to one of the user's own files, a FIFO, a file of their own
// that they can read or rewrite. So the plug-in never opens such a name as it finds it:
//
//   - ownfilecreate removes whatever stands under the name (a link itself, never what it points
//     to) and then creates the file anew, exclusively, never through a link, readable and
//     writable by the user alone. When the name cannot be cleared or the file cannot be made
//     that way, nothing is written anywhere.
//   - A file made so is opened again by name only through ownfilereopen, which takes it only
//     when it is still the very file that was made (same device and inode, or volume and file
//     index), never through a link. On Windows the reopened file also cannot be written,
//     renamed or removed by anyone else for as long as it stays open, so a script engine that
//     reads it by name meanwhile reads the plug-in's own bytes.
//   - ownfileremove removes the name only while it still holds that file: whatever another
//     user put there since stays (Wine's DeleteFile would remove a link's target).
//
// This is the one place where plug-ins make files; callers never fopen such a name themselves.
#pragma once
#include <cstdint>
#include <cstdio>

// Who a file is, whatever its name: device and inode, or volume serial and file index.
struct ownfileid {
  bool made = false;   // false until ownfilecreate has made the file
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};

// The new file at path, open for reading and writing from its start ("w+b"), with its identity
// in *id. Null when anything under the name could not be removed (a folder, a file in a sticky
// folder that is someone else's, ...) or the file could not be created exclusively.
std::FILE *ownfilecreate(const char *path, ownfileid *id);

// Opens path for reading, in mode "rb" or "rt", when it names the file id itself; null when the
// name is gone, is a link, or names another file.
std::FILE *ownfilereopen(const char *path, const ownfileid &id, const char *mode);

// Removes path when it names the file id itself (a file not made, id.made false, is left
// alone). 1 when it was removed.
int ownfileremove(const char *path, const ownfileid &id);
