// A plug-in's own files on Windows. The file is made with CREATE_NEW under a fresh name of
// its own beside the fixed one, with a security descriptor that gives the user alone access
// (so it keeps nothing of a shared folder's inherited rights), and then renamed onto the fixed
// name, which replaces whatever stood there as an entry of the folder: a symbolic link goes,
// never what it leads to. The rename is what removes the old entry because deleting it by name
// is not safe everywhere: Wine's DeleteFile removes the target of a symbolic link, not the
// link. A folder, a link to a folder or junction, a FIFO, or another user's entry that may not
// be replaced stays as it is, and then the file is not made at all. While the plug-in has the
// file open no one else may write it.
//
// Whether others may write a folder is read from its security descriptor: its owner and every
// entry that allows writing must be the user, the system or the administrators. A folder made
// for the user alone is held open without sharing it for deletion, so nobody renames or removes
// it while the plug-in uses it, and it is removed through that handle at the end.
#include "ownfile.h"

#include <windows.h>
#include <aclapi.h>
#include <ntsecapi.h>
#include <sddl.h>
#include <fcntl.h>
#include <io.h>

#include <new>
#include <string>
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

  PSID sid() { return reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid; }
};

// The user, the system, the administrators and the service that owns Windows' own files: those
// who may write a folder without it counting as writable by others.
bool trusted(PSID sid, PSID user) {
  if (!IsValidSid(sid)) return false;
  if (EqualSid(sid, user) || IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
    return true;
  char *text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return false;
  bool installer = std::string(text) == "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  LocalFree(text);
  return installer;
}

// Whether the folder open as h (with READ_CONTROL) may be written by anyone else, or its
// rights changed: someone else owns it, its list of rights is missing (everyone may), or an
// entry that applies to the folder itself allows another account to add, remove or rename
// entries, or to change the folder's rights or owner. Entries that only deny take nothing
// away from the answer; entries of other kinds count as allowing. A folder whose rights
// cannot be read counts as writable by others.
bool othersmaywrite(HANDLE h, PSID user) {
  const DWORD writing = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                        WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return true;
  bool others = !owner || !trusted(owner, user) || !dacl;
  for (DWORD i = 0; !others && i < dacl->AceCount; ++i) {
    void *entry = nullptr;
    if (!GetAce(dacl, i, &entry)) {
      others = true;
      break;
    }
    const ACE_HEADER *header = static_cast<ACE_HEADER *>(entry);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      others = true;
      break;
    }
    ACCESS_ALLOWED_ACE *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
    if ((allowed->Mask & writing) && !trusted(&allowed->SidStart, user)) others = true;
  }
  LocalFree(sd);
  return others;
}

bool identify(HANDLE h, ownfileid *id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  id->made = true;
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

// The text with a random ending: a name nobody can have put there in advance.
bool randomname(const char *text, const char *separator, std::string *name) {
  unsigned char bytes[8];
  if (!RtlGenRandom(bytes, sizeof bytes)) return false;
  static const char hex[] = "0123456789abcdef";
  *name = text;
  *name += separator;
  for (unsigned char b : bytes) {
    *name += hex[b >> 4];
    *name += hex[b & 15];
  }
  return true;
}

bool freshname(const char *path, std::string *name) { return randomname(path, ".~", name); }

// Marks the file open as h for removal when h closes, by its handle: never by a name that
// may lead elsewhere by now. False where the system lacks the call (before Vista, which has
// no symbolic links either).
bool markgone(HANDLE h) {
  typedef BOOL(WINAPI * setinfofn)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
  FILE_DISPOSITION_INFO gone = {TRUE};
  setinfofn setinfo = reinterpret_cast<setinfofn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
  return setinfo && setinfo(h, FileDispositionInfo, &gone, sizeof gone);
}

void discard(HANDLE h, const std::string &name) {
  bool marked = markgone(h);
  CloseHandle(h);
  if (!marked) DeleteFileA(name.c_str());
}

}  // namespace

std::FILE *ownfilecreate(const char *path, ownfileid *id) {
  owneronly rights;
  if (!rights.make()) return nullptr;
  std::string fresh;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 4 && h == INVALID_HANDLE_VALUE; ++tries) {
    if (!freshname(path, &fresh)) return nullptr;
    // Shared for reading and for the rename below, which needs the file open for deletion.
    h = CreateFileA(fresh.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    &rights.sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return nullptr;
  }
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  ownfileid made;
  if (!identify(h, &made) || !MoveFileExA(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
    discard(h, fresh);
    return nullptr;
  }
  *id = made;
  // The C stream takes the handle over only once it is made; until then a failure removes the
  // file through the handle as above.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd == -1) {
    discard(h, path);
    return nullptr;
  }
  std::FILE *f = _fdopen(fd, "w+b");
  if (!f) _close(fd);   // no memory for a stream: the empty file stays, as a failed download's does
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

int ownfileremove(const char *path, const ownfileid &id) {
  if (!id.made) return 0;
  HANDLE h = CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  ownfileid now;
  if (GetFileType(h) != FILE_TYPE_DISK || !identify(h, &now) || now.volume != id.volume || now.index != id.index) {
    CloseHandle(h);
    return 0;
  }
  std::string name = path;
  discard(h, name);
  return 1;
}

bool ownfolderopen(const char *folder, const char *prefix, ownfolder *f) {
  ownfolderclose(f);
  f->name.clear();
  owneronly rights;
  try {
    f->path = folder;
    // A folder that cannot be opened is left to fail where the files are made, as it would.
    HANDLE parent = CreateFileA(folder, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (parent == INVALID_HANDLE_VALUE) return true;
    bool known = rights.make();
    bool others = !known || othersmaywrite(parent, rights.sid());
    CloseHandle(parent);
    if (!others) return true;
    if (!known) return false;
    // Between making the folder and opening it, another user allowed to rename entries of
    // the folder could put a folder of theirs under its name; then another name is tried.
    std::string inside;
    HANDLE self = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 8 && self == INVALID_HANDLE_VALUE; ++tries) {
      if (!randomname(prefix, ".", &f->name)) return false;
      inside = std::string(folder) + '\\' + f->name;
      if (!CreateDirectoryA(inside.c_str(), &rights.sa)) {
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
        continue;
      }
      // Held without sharing it for deletion: nobody renames or removes it meanwhile. What is
      // opened must be the folder made: a folder, not a link, that nobody else may write.
      self = CreateFileA(inside.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY |
                         FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      BY_HANDLE_FILE_INFORMATION info;
      if (self != INVALID_HANDLE_VALUE &&
          (!GetFileInformationByHandle(self, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || othersmaywrite(self, rights.sid()))) {
        CloseHandle(self);
        self = INVALID_HANDLE_VALUE;
      }
    }
    if (self == INVALID_HANDLE_VALUE) return false;
    f->self = reinterpret_cast<std::intptr_t>(self);
    f->made = true;
    f->path = inside;
    return true;
  } catch (const std::bad_alloc &) {
    ownfolderclose(f);
    return false;
  }
}

bool ownfolderkeep(ownfolder *f, const char *name) {
  if (!f->made) return true;
  try {
    std::string from = f->path + '\\' + name;
    std::string to = f->path.substr(0, f->path.size() - f->name.size()) + name;
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

void ownfolderclose(ownfolder *f) {
  if (f->made && f->self != -1) {
    // Removed through the handle, which fails while a file is still inside.
    HANDLE self = reinterpret_cast<HANDLE>(f->self);
    if (!markgone(self)) {
      CloseHandle(self);
      RemoveDirectoryA(f->path.c_str());
    } else {
      CloseHandle(self);
    }
  }
  f->self = f->parent = -1;
  f->made = false;
}
