// A plug-in's own files on Windows. What stands under the name is removed as itself: a symbolic
// link or a junction (a reparse point) is deleted, never what it leads to; an ordinary folder is
// left alone. The file is then made with CREATE_NEW, which fails on anything that is there by
// now (a link included), with a security descriptor that gives the user alone access (so it
// keeps nothing of a shared folder's inherited rights), and while the plug-in has it open no
// one else may write, rename or remove it.
#include "ownfile.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <vector>

namespace {

// A descriptor whose list of rights names the process's user alone, protected from the
// folder's inherited entries. False when the user cannot be found.
struct owneronly {
  std::vector<unsigned char> user, acl;
  SECURITY_DESCRIPTOR sd;
  SECURITY_ATTRIBUTES sa;

  bool make() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      return false;
    DWORD need = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &need);
    bool ok = need > 0;
    if (ok) {
      user.resize(need);
      ok = GetTokenInformation(token, TokenUser, user.data(), need, &need) != 0;
    }
    CloseHandle(token);
    if (!ok) return false;
    PSID sid = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
    DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    acl.resize(size);
    PACL list = reinterpret_cast<PACL>(acl.data());
    if (!InitializeAcl(list, size, ACL_REVISION) ||
        !AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&sd, TRUE, list, FALSE) ||
        !SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
      return false;
    sa.nLength = sizeof sa;
    sa.lpSecurityDescriptor = &sd;
    sa.bInheritHandle = FALSE;
    return true;
  }
};

bool identify(HANDLE h, ownfileid *id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// A C stream over the handle, which it then owns; null (and the handle closed) on failure.
std::FILE *streamof(HANDLE h, int flags, const char *mode) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd == -1) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE *f = _fdopen(fd, mode);
  if (!f) _close(fd);
  return f;
}

// Removes what stands under the name as itself. True when nothing stands there afterwards.
bool clear(const char *path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    // A junction or a link to a folder goes; a real folder stays, and so does the name.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && RemoveDirectoryA(path);
  }
  // A read-only file of someone else's stays where it is, and the request goes without.
  return DeleteFileA(path) != 0;
}

}  // namespace

std::FILE *ownfilecreate(const char *path, ownfileid *id) {
  if (!clear(path)) return nullptr;
  owneronly rights;
  if (!rights.make()) return nullptr;
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &rights.sa, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (!identify(h, id)) {
    CloseHandle(h);
    DeleteFileA(path);
    return nullptr;
  }
  std::FILE *f = streamof(h, _O_RDWR | _O_BINARY, "w+b");
  if (!f) DeleteFileA(path);
  return f;
}

std::FILE *ownfilereopen(const char *path, const ownfileid &id, const char *mode) {
  // Shared for reading only: while this stays open, nobody writes, renames or removes the file.
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  ownfileid now;
  if (GetFileType(h) != FILE_TYPE_DISK || !identify(h, &now) || now.volume != id.volume ||
      now.index != id.index) {
    CloseHandle(h);
    return nullptr;
  }
  bool text = mode[0] && mode[1] == 't';
  return streamof(h, _O_RDONLY | (text ? _O_TEXT : _O_BINARY), text ? "rt" : "rb");
}
