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
//
// A file that another program (a script engine) opens again by its name needs more: between
// the check and that open, whoever can write the folder could rename a file of theirs onto the
// name. Where the folder, or one above it, may be written by others, ownfolderopen makes a
// folder of the user's own inside it for the request's files (see there).
//
// This is the one place where plug-ins make files; callers never fopen such a name themselves.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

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

// Where one request puts the files that are opened again by name: the folder given, or a
// folder of the user's own made inside it.
struct ownfolder {
  std::string path;        // the folder to put the files in, without a trailing separator
  bool made = false;       // true when path is a folder made for this request
  std::string name;        // the made folder's name inside the given folder
  std::intptr_t parent = -1, self = -1;   // held open while the folder is in use (POSIX, Windows)
};

// Judges folder: when nobody but the user (and the system's administrators) can write it or
// replace it (on POSIX the folders above it count too: any of them writable by others, unless
// sticky and the folder below it the user's or root's), or it cannot be opened at all, path is
// folder itself and nothing is made. Otherwise it makes a new folder "<prefix>.<random>" in it
// exclusively, never through a link, for the user alone (0700 / a descriptor that names the
// user alone), holds it open, and sets path to a path that reaches exactly that folder,
// whatever others rename meanwhile: on Linux the held descriptor's /proc/self/fd entry; on
// Windows the folder's own path, which nobody can rename while it is held. False, with nothing
// made, when such a folder cannot be made; the request then writes nothing.
bool ownfolderopen(const char *folder, const char *prefix, ownfolder *f);

// Moves the file `name` of a made folder to `name` in the given folder, replacing what stands
// there (a link as itself), so that it outlives the request where it would have been without
// the folder. False when it cannot; it then stays in the made folder, which stays too.
bool ownfolderkeep(ownfolder *f, const char *name);

// Removes a made folder, which its files have left by now, while it is still the folder made
// (a folder another user put under its name stays), and lets go of it; a kept folder stays.
void ownfolderclose(ownfolder *f);
