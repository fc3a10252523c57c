// A plug-in's own files, below the plug-ins: what ownfilecreate does with what stands under
// the name, that a file put in the place of the plug-in's own is never read back or removed as
// if it were the plug-in's, and which folders get a folder of the plug-in's own for the files
// that are opened again by name. Links, FIFOs and another user's entries are planted by
// tests/security/planted, and swapped in by tests/security/swapped; this covers what one user
// can show on every build.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ownfile.h"

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string folder() {
  return testing::TempDir() + "ownfile-" + testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The test's folder, empty: what an earlier run left is removed first.
std::string freshfolder() {
  std::string dir = folder();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return dir;
}

void makefolder(const std::string &path) {
#ifdef _WIN32
  CreateDirectoryA(path.c_str(), nullptr);
#else
  mkdir(path.c_str(), 0700);
#endif
}

void rename_(const std::string &from, const std::string &to) {
  ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from << " -> " << to;
}

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

std::string readall(std::FILE *f) {
  std::string s;
  char buf[256];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

TEST(OwnFile, MadeAnewAndReadBackOnlyWhileItIsTheSameFile) {
  std::string dir = folder();
  makefolder(dir);
  std::string name = dir + "/page", elsewhere = dir + "/moved";
  write(name, "an old file of other content");

  ownfileid id;
  std::FILE *f = ownfilecreate(name.c_str(), &id);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(id.made);
  std::fputs("ours", f);
  std::fclose(f);
  EXPECT_EQ(slurp(name), "ours");   // the old file is gone, not appended to
#ifndef _WIN32
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  if (std::FILE *back = ownfilereopen(name.c_str(), id, "rb")) {
    EXPECT_EQ(readall(back), "ours");
    std::fclose(back);
  } else {
    ADD_FAILURE() << "the plug-in's own file was not read back";
  }

  // Someone renames the file away and puts another in its place: neither read nor removed.
  rename_(name, elsewhere);
  write(name, "someone else's");
  EXPECT_EQ(ownfilereopen(name.c_str(), id, "rb"), nullptr);
  EXPECT_EQ(ownfileremove(name.c_str(), id), 0);
  EXPECT_EQ(slurp(name), "someone else's");
  // The file itself, wherever it went, is still the plug-in's and still removable by name.
  EXPECT_EQ(ownfileremove(elsewhere.c_str(), id), 1);
  EXPECT_EQ(std::fopen(elsewhere.c_str(), "rb"), nullptr);
  // A file never made is never removed.
  EXPECT_EQ(ownfileremove(name.c_str(), ownfileid()), 0);
  std::remove(name.c_str());
}

TEST(OwnFile, NotMadeWhereAFolderStands) {
  std::string dir = folder();
  makefolder(dir);
  std::string name = dir + "/page";
  makefolder(name);
  ownfileid id;
  EXPECT_EQ(ownfilecreate(name.c_str(), &id), nullptr);
  EXPECT_FALSE(id.made);
  std::string inside = dir + "/no-such-folder/page";
  EXPECT_EQ(ownfilecreate(inside.c_str(), &id), nullptr);
}

// POSIX: a link is removed as itself, whatever it points to; the reopen never follows one.
TEST(OwnFile, LinksAreRemovedNeverFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "links are planted from the Unix side: tests/security/planted";
#else
  std::string dir = folder();
  makefolder(dir);
  std::string target = dir + "/target", name = dir + "/page";
  write(target, "the user's own file");
  ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
  ownfileid id;
  std::FILE *f = ownfilecreate(name.c_str(), &id);
  ASSERT_NE(f, nullptr);
  std::fputs("page", f);
  std::fclose(f);
  EXPECT_EQ(slurp(target), "the user's own file");
  struct stat st;
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  // The file moved away and a link to it put in its place: not taken.
  std::string moved = dir + "/moved";
  rename_(name, moved);
  ASSERT_EQ(symlink(moved.c_str(), name.c_str()), 0);
  EXPECT_EQ(ownfilereopen(name.c_str(), id, "rb"), nullptr);
  EXPECT_EQ(ownfileremove(name.c_str(), id), 0);
  unlink(name.c_str());
  unlink(moved.c_str());
  unlink(target.c_str());
#endif
}

// ---------------------------------------------------------------------------------------------
// Folders of the plug-in's own

bool exists(const std::string &path) {
#ifdef _WIN32
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
#endif
}

#ifdef _WIN32
const char kSep = '\\';

// A folder whose rights are the user's alone, or also everyone's (full rights) when others.
void makefolderfor(const std::string &path, bool others) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  unsigned char user[256];
  DWORD need = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &need));
  CloseHandle(token);
  unsigned char everyone[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof everyone;
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
  EXPLICIT_ACCESS_A access[2] = {};
  for (int i = 0; i < 2; ++i) {
    access[i].grfAccessPermissions = FILE_ALL_ACCESS;
    access[i].grfAccessMode = SET_ACCESS;
    access[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
  }
  access[0].Trustee.ptstrName = static_cast<char *>(reinterpret_cast<TOKEN_USER *>(user)->User.Sid);
  access[1].Trustee.ptstrName = reinterpret_cast<char *>(everyone);
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclA(others ? 2 : 1, access, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
  // Set after the folder is made: Wine makes a folder with the process's default rights
  // whatever descriptor CreateDirectory is given, but applies one set afterwards.
  EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
  EXPECT_EQ(SetNamedSecurityInfoA(const_cast<char *>(path.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  acl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(acl);
}
#else
const char kSep = '/';

void makefolderwith(const std::string &path, mode_t mode) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void makefolderfor(const std::string &path, bool others) { makefolderwith(path, others ? 0777 : 0700); }
#endif

// Which folders others may write, the folders above included: only those get a folder of
// the plug-in's own.
TEST(OwnFolder, MadeWhereOthersMayWrite) {
  struct folders {
    const char *what;
    bool others;   // the folder itself is writable by others (POSIX: 0777)
#ifndef _WIN32
    mode_t above, mode;   // POSIX: the folder above it and the folder, as modes instead
#endif
    bool made;
  };
  const folders cases[] = {
#ifdef _WIN32
      {"the user's alone", false, false},
      {"everyone's", true, true},
#else
      {"the user's alone", false, 0700, 0700, false},
      {"readable by everyone", false, 0700, 0755, false},
      {"writable by everyone", true, 0700, 0777, true},
      {"writable by its group", true, 0700, 0770, true},
      {"sticky, writable by everyone", true, 0700, 01777, true},
      {"the user's, in a folder everyone may write", false, 0777, 0700, true},
      {"the user's, in a sticky folder", false, 01777, 0700, false},
#endif
  };
  std::string base = freshfolder();
  makefolder(base);
  int n = 0;
  for (const folders &c : cases) {
    std::string above = base + kSep + std::to_string(++n), dir = above + kSep + "temp";
#ifdef _WIN32
    makefolder(above);
    makefolderfor(dir, c.others);
#else
    makefolderwith(above, c.above);
    makefolderwith(dir, c.mode);
#endif
    ownfolder f;
    ASSERT_TRUE(ownfolderopen(dir.c_str(), "lexferry-test", &f)) << c.what;
    EXPECT_EQ(f.made, c.made) << c.what;
    if (c.made) {
      EXPECT_EQ(f.name.rfind("lexferry-test.", 0), 0u) << f.name;
      EXPECT_NE(f.path, dir);
    } else {
      EXPECT_EQ(f.path, dir) << c.what;
    }
    std::string made = dir + kSep + f.name;
    ownfolderclose(&f);
    if (c.made) {
      EXPECT_FALSE(exists(made)) << "a folder made is gone at the close: " << c.what;
    }
  }
#ifndef _WIN32
  // The user's own folder, reached through a link: whoever may replace the link is not
  // judged, so the folder gets a folder of its own.
  std::string real = base + "/real", linked = base + "/linked";
  makefolderwith(real, 0700);
  ASSERT_EQ(symlink(real.c_str(), linked.c_str()), 0);
  ownfolder vialink;
  ASSERT_TRUE(ownfolderopen(linked.c_str(), "lexferry-test", &vialink));
  EXPECT_TRUE(vialink.made);
  ownfolderclose(&vialink);
  ownfolder direct;
  ASSERT_TRUE(ownfolderopen(real.c_str(), "lexferry-test", &direct));
  EXPECT_FALSE(direct.made);
#endif
  // A folder that cannot be opened is left as it is named, to fail where files are made.
  ownfolder missing;
  std::string none = base + kSep + "no-such-folder";
  EXPECT_TRUE(ownfolderopen(none.c_str(), "lexferry-test", &missing));
  EXPECT_FALSE(missing.made);
  EXPECT_EQ(missing.path, none);
}

// A folder made: the files go in through its path and stay there whatever is renamed in the
// folder around it (POSIX: the path reaches the folder itself; Windows: it cannot be renamed
// while held); the kept file goes to the usual name in the given folder.
TEST(OwnFolder, HoldsItsFilesAndKeepsTheWorkFileUnderTheUsualName) {
  std::string base = freshfolder();
  makefolder(base);
  std::string dir = base + kSep + "temp";
  makefolderfor(dir, true);
  write(dir + kSep + "work", "what stood there before");
  ownfolder f;
  ASSERT_TRUE(ownfolderopen(dir.c_str(), "work", &f));
  ASSERT_TRUE(f.made);
  std::string made = dir + kSep + f.name, work = f.path + kSep + "work";
#ifndef _WIN32
  EXPECT_EQ(f.path.rfind("/proc/self/fd/", 0), 0u) << f.path;
  struct stat st;
  ASSERT_EQ(stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
#endif
  ownfileid id;
  std::FILE *out = ownfilecreate(work.c_str(), &id);
  ASSERT_NE(out, nullptr);
  std::fputs("ours", out);
  std::fclose(out);
  EXPECT_EQ(slurp(made + kSep + "work"), "ours");

  // Someone renames the folder away and puts one of their own under its name.
  std::string moved = dir + kSep + "moved";
#ifdef _WIN32
  EXPECT_FALSE(MoveFileA(made.c_str(), moved.c_str())) << "a held folder was renamed";
#else
  rename_(made, moved);
  makefolder(made);
  write(made + kSep + "work", "someone else's");
  if (std::FILE *back = ownfilereopen(work.c_str(), id, "rb")) {
    EXPECT_EQ(readall(back), "ours");
    std::fclose(back);
  } else {
    ADD_FAILURE() << "the path no longer reaches the folder made";
  }
#endif
  EXPECT_TRUE(ownfolderkeep(&f, "work"));
  ownfolderclose(&f);
  EXPECT_EQ(slurp(dir + kSep + "work"), "ours");
#ifdef _WIN32
  EXPECT_FALSE(exists(made)) << "the folder made stayed";
#else
  EXPECT_EQ(slurp(made + kSep + "work"), "someone else's") << "someone else's folder was touched";
  EXPECT_TRUE(exists(moved));
#endif

  // Without the work file moved out, a folder that still holds a file stays at the close.
  ownfolder g;
  ASSERT_TRUE(ownfolderopen(dir.c_str(), "work", &g));
  std::string second = dir + kSep + g.name;
  write(second + kSep + "left", "x");
  ownfolderclose(&g);
  EXPECT_TRUE(exists(second + kSep + "left"));
}

}  // namespace
