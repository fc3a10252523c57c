// A plug-in's own files on POSIX: unlink, then O_CREAT | O_EXCL | O_NOFOLLOW with mode 0600.
// unlink removes a symbolic link itself and never follows it; in a sticky folder (/tmp) it
// refuses to remove another user's file, and then the name stays unusable for this request.
//
// A folder of the user's own is held by a descriptor and reached through /proc/self/fd: a path
// that the kernel resolves through the descriptor to the very folder, whatever has been
// renamed in the folders above it since.
#include "ownfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

ownfileid idof(const struct stat &st) {
  ownfileid id;
  id.made = true;
  id.volume = static_cast<std::uint64_t>(st.st_dev);
  id.index = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

#ifndef O_PATH
#define O_PATH O_RDONLY
#endif

bool trusted(uid_t uid) { return uid == geteuid() || uid == 0; }

bool same(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether a user other than this one (or root) can write the folder open as fd, or replace it
// by renaming it or a folder above it: true when it is someone else's or writable by group or
// others, or when a folder above it is someone else's, or writable by others without being
// sticky with the folder below it the user's or root's. A folder that cannot be judged counts
// as writable by others.
bool othersmaywrite(int fd) {
  struct stat below;
  if (fstat(fd, &below) != 0) return true;
  if (!trusted(below.st_uid) || (below.st_mode & (S_IWGRP | S_IWOTH))) return true;
  int at = fd;
  for (;;) {
    int up = openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at != fd) close(at);
    if (up < 0) return true;
    struct stat st;
    if (fstat(up, &st) != 0) {
      close(up);
      return true;
    }
    if (same(st, below)) {   // the root: its ".." is itself
      close(up);
      return false;
    }
    bool guarded = trusted(st.st_uid) &&
                   (!(st.st_mode & (S_IWGRP | S_IWOTH)) || ((st.st_mode & S_ISVTX) && trusted(below.st_uid)));
    if (!guarded) {
      close(up);
      return true;
    }
    at = up;
    below = st;
  }
}

// Opens folder one name at a time without following a link, so that the folders above the
// one opened are exactly the folders the name passes through. -1 when that cannot be done;
// *linked tells whether a link stood on the way.
int openunlinked(const char *folder, bool *linked) {
  *linked = false;
  if (!*folder) return -1;
  std::string names = folder;   // cut into its names in place, before any descriptor is open
  for (char &c : names)
    if (c == '/') c = '\0';
  int at = open(folder[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t i = 0; at >= 0 && i < names.size(); i += std::strlen(names.c_str() + i) + 1) {
    const char *name = names.c_str() + i;
    if (!*name) continue;
    int next = openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (next < 0 && fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) *linked = true;
    close(at);
    at = next;
  }
  return at;
}

// A name "<prefix>.<12 random letters>" that nobody can have put in place beforehand.
bool randomname(const char *prefix, std::string *name) {
  unsigned char bytes[12];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
  *name = prefix;
  *name += '.';
  for (unsigned char b : bytes) *name += letters[b & 63];
  return true;
}

// Makes the folder: true with f->self, f->name and f->path set.
bool makefolder(const char *folder, bool linked, const char *prefix, ownfolder *f) {
  struct stat st;
  int self = -1;
  // Between making the folder and opening it, another user may rename it away and put a
  // folder of theirs under its name; then another name is tried. An attacker would have to
  // win that race every time.
  for (int tries = 0; tries < 8 && self < 0; ++tries) {
    if (!randomname(prefix, &f->name)) return false;
    if (mkdirat(static_cast<int>(f->parent), f->name.c_str(), 0700) != 0) {
      if (errno != EEXIST) return false;
      continue;
    }
    // What stands under the name must be the folder just made: a directory (not a link), the
    // user's own, that nobody else may enter.
    self = openat(static_cast<int>(f->parent), f->name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (self >= 0 && (fstat(self, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077))) {
      close(self);
      self = -1;
    }
  }
  if (self < 0) return false;
  f->self = self;
  f->made = true;
  f->path = "/proc/self/fd/" + std::to_string(self);
  struct stat viaproc;
  if (stat(f->path.c_str(), &viaproc) == 0 && same(viaproc, st)) return true;
  // No /proc: the folder's own name serves where nobody else can rename it or a folder on
  // the way to it.
  if (linked || othersmaywrite(self)) return false;
  f->path = std::string(folder) + '/' + f->name;
  return true;
}

void letgo(ownfolder *f) {
  if (f->self >= 0) close(static_cast<int>(f->self));
  if (f->parent >= 0) close(static_cast<int>(f->parent));
  f->self = f->parent = -1;
}

}  // namespace

bool ownfolderopen(const char *folder, const char *prefix, ownfolder *f) {
  letgo(f);
  f->made = false;
  f->name.clear();
  try {
    f->path = folder;
    // The engine opens the work file by the name given, so it is the folders that name passes
    // through that are judged. A link on the way could be replaced by whoever may write the
    // folder that holds it, and the folders its target passes through are not those above
    // the target: such a folder is not judged at all, but gets a folder of the plug-in's own.
    bool linked = false;
    int parent = openunlinked(folder, &linked);
    if (parent < 0 && linked) parent = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is left to fail where the files are made, as it would.
    if (parent < 0) return true;
    f->parent = parent;
    if (!linked && !othersmaywrite(parent)) {
      letgo(f);
      return true;
    }
    if (makefolder(folder, linked, prefix, f)) return true;
  } catch (const std::bad_alloc &) {
  }
  ownfolderclose(f);
  f->path.clear();
  return false;
}

bool ownfolderkeep(ownfolder *f, const char *name) {
  if (!f->made) return true;
  return renameat(static_cast<int>(f->self), name, static_cast<int>(f->parent), name) == 0;
}

void ownfolderclose(ownfolder *f) {
  if (f->made) {
    // Only while the name still holds the folder made: another user may have renamed it away
    // and put a folder of theirs there. A folder that still holds a file is not removed.
    struct stat mine, now;
    if (fstat(static_cast<int>(f->self), &mine) == 0 &&
        fstatat(static_cast<int>(f->parent), f->name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && same(mine, now))
      unlinkat(static_cast<int>(f->parent), f->name.c_str(), AT_REMOVEDIR);
  }
  letgo(f);
  f->made = false;
}

std::FILE *ownfilecreate(const char *path, ownfileid *id) {
  struct stat st;
  if (lstat(path, &st) == 0) {
    // A folder under the name is left alone: removing it could take what another program keeps.
    if (S_ISDIR(st.st_mode) || unlink(path) != 0) return nullptr;
  } else if (errno != ENOENT) {
    return nullptr;
  }
  // Should anything appear under the name since, the exclusive create fails: it never opens
  // what stands there, a dangling link included.
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) != 0) {
    close(fd);
    unlink(path);
    return nullptr;
  }
  *id = idof(st);
  std::FILE *f = fdopen(fd, "w+b");
  if (!f) {
    close(fd);
    unlink(path);
  }
  return f;
}

std::FILE *ownfilereopen(const char *path, const ownfileid &id, const char *) {
  // Non-blocking, so that a FIFO put under the name cannot hold the open; it is refused below.
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  ownfileid now = idof(st);
  if (now.volume != id.volume || now.index != id.index) {
    close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    close(fd);
    return nullptr;
  }
  // POSIX reads text and binary alike.
  std::FILE *f = fdopen(fd, "r");
  if (!f) close(fd);
  return f;
}

int ownfileremove(const char *path, const ownfileid &id) {
  struct stat st;
  if (!id.made || lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  ownfileid now = idof(st);
  if (now.volume != id.volume || now.index != id.index) return 0;
  return unlink(path) == 0 ? 1 : 0;
}
