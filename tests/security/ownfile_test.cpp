// A plug-in's own files, below the plug-ins: what ownfilecreate does with what stands under
// the name, and that a file put in the place of the plug-in's own is never read back or
// removed as if it were the plug-in's. Links, FIFOs and another user's entries are planted by
// tests/security/planted; this covers what one user can show on every build.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ownfile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string folder() {
  return testing::TempDir() + "ownfile-" + testing::UnitTest::GetInstance()->current_test_info()->name();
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

}  // namespace
