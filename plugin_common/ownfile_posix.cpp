// A plug-in's own files on POSIX: unlink, then O_CREAT | O_EXCL | O_NOFOLLOW with mode 0600.
// unlink removes a symbolic link itself and never follows it; in a sticky folder (/tmp) it
// refuses to remove another user's file, and then the name stays unusable for this request.
#include "ownfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

ownfileid idof(const struct stat &st) {
  ownfileid id;
  id.made = true;
  id.volume = static_cast<std::uint64_t>(st.st_dev);
  id.index = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

}  // namespace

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
