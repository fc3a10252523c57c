// The setup tool's Windows pieces under a real Windows API (Wine): the shared store read
// through a real named file mapping, and shortcuts written by CreateShortcut and read back
// through the shell's own link object.
#include "setupfolders.h"
#include "sharedstore.h"
#include "shortcut.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A publisher: a named mapping of `size` bytes holding `content` (the rest stays zero).
struct Publisher {
  // Null when creation failed; each test asserts on it before reading.
  HANDLE mapping = nullptr;
  // A mapping backed by the paging file starts zero-filled, so bytes past `content` read as zero.
  // The view is unmapped at once; the data lives as long as `mapping` stays open, so the Publisher
  // must outlive every read.
  Publisher(const char* name, const std::string& content, size_t size) {
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                 static_cast<DWORD>(size), name);
    char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    std::memcpy(view, content.data(), content.size());
    UnmapViewOfFile(view);
  }
  ~Publisher() { CloseHandle(mapping); }
};

// The process id keeps concurrent runs apart, and `what` keeps tests within one run apart.
std::string storename(const char* what) {
  return "OndrelTest-" + std::to_string(GetCurrentProcessId()) + "-" + what;
}

// `size` is the mapping's length. With the default "0", GetValue must succeed whenever the store
// exists, and give "0" when the entry is missing or its line has no CR LF inside the mapped bytes.
// For example, 4087 + 2 + 7 = 4096 ends on a bare CR.
TEST(SharedStore, ReadThroughANamedMapping) {
  const struct {
    const char* name;
    std::string content;
    size_t size;
    const char* expected;
  } cases[] = {
      {"typical", "HWnd=1234\r\n\r\n", 14, "1234"},
      {"other entries first", "Path=C:\\x\r\nHWnd=-2\r\n\r\n", 22, "-2"},
      {"empty store", "\r\n\r\n", 4, "0"},
      {"missing entry", "Other=1\r\n\r\n", 11, "0"},
      {"a page without any CR LF", std::string(4096, 'x'), 4096, "0"},
      {"a page ending in CR", std::string(4095, 'x') + "\r", 4096, "0"},
      {"entry in the last bytes of a page", std::string(4087, 'x') + "\r\nHWnd=7\r", 4096, "0"},
      {"a larger store without CR LF", std::string(70000, 'x'), 70000, "0"},
      {"entry far into a larger store", "A=" + std::string(70000, 'x') + "\r\nHWnd=9\r\n\r\n", 70015, "9"},
  };
  for (const auto& c : cases) {
    std::string name = storename("read");
    Publisher publisher(name.c_str(), c.content, c.size);
    ASSERT_TRUE(publisher.mapping) << c.name;
    CSharedStore store(name.c_str());
    char* value = nullptr;
    // The value arrives as a malloc'd copy, released with std::free below.
    ASSERT_TRUE(store.GetValue("HWnd", &value, "0")) << c.name;
    ASSERT_TRUE(value) << c.name;
    EXPECT_STREQ(value, c.expected) << c.name;
    std::free(value);
  }
}

TEST(SharedStore, NoStoreLeavesTheOutputAlone) {
  CSharedStore store(storename("absent").c_str());
  char marker = 0;
  char* value = &marker;
  // With no mapping of that name, GetValue returns false. The marker pointer shows that *value was
  // not written, not even with null.
  EXPECT_FALSE(store.GetValue("HWnd", &value, "0"));
  EXPECT_EQ(value, &marker);
}

// Each GetValue reads the mapping afresh. Writing 11 bytes through a second view covers the whole
// 10-byte first content, and the next call sees "22".
TEST(SharedStore, SeesTheContentOfEachMoment) {
  std::string name = storename("moment");
  Publisher publisher(name.c_str(), "HWnd=1\r\n\r\n", 64);
  CSharedStore store(name.c_str());
  char* value = nullptr;
  ASSERT_TRUE(store.GetValue("HWnd", &value, "0"));
  EXPECT_STREQ(value, "1");
  std::free(value);
  char* view = static_cast<char*>(MapViewOfFile(publisher.mapping, FILE_MAP_WRITE, 0, 0, 0));
  std::memcpy(view, "HWnd=22\r\n\r\n", 11);
  UnmapViewOfFile(view);
  ASSERT_TRUE(store.GetValue("HWnd", &value, "0"));
  EXPECT_STREQ(value, "22");
  std::free(value);
}

// Shortcuts, in a fresh folder under the temporary folder.
class Shortcut : public ::testing::Test {
protected:
  // Named per process and per test, so that tests never share files.
  std::string dir;
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    dir = std::string(tmp) + "ondrel-setup-" + std::to_string(GetCurrentProcessId()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(dir.c_str(), nullptr);
    // A real target file, since CreateShortcut refuses a missing target.
    write(dir + "\\Ondrel.exe", "MZ");
  }
  void TearDown() override {
    // Deletes only the names the tests can create, because RemoveDirectoryA needs an empty folder.
    for (const char* n : {"\\Ondrel.exe", "\\a.lnk", "\\b.lnk"}) DeleteFileA((dir + n).c_str());
    RemoveDirectoryA(dir.c_str());
  }
  static void write(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs(text, f);
    std::fclose(f);
  }
  static bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // Reads a shortcut back with the shell's own reader: target, arguments, description.
  static std::string readback(const std::string& path) {
    // COM is initialised and released inside, so readback works from any test without setup.
    CoInitialize(nullptr);
    std::string out = "unreadable";
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    WCHAR wide[MAX_PATH];
    // IPersistFile::Load takes a wide path.
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
      char target[MAX_PATH] = "", args[MAX_PATH] = "", desc[MAX_PATH] = "";
      // SLGP_RAWPATH returns the stored path without expanding environment strings.
      link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
      link->GetArguments(args, MAX_PATH);
      link->GetDescription(desc, MAX_PATH);
      // Joining with '|' lets one comparison cover all three fields. "unreadable" never matches an
      // expected result.
      out = std::string(target) + "|" + args + "|" + desc;
    }
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return out;
  }
};

// Includes empty arguments and an empty description, which must read back as empty.
TEST_F(Shortcut, WritesTargetArgumentsAndDescription) {
  const struct {
    const char* description;
    const char* arguments;
  } cases[] = {{"", ""}, {"", "-icon"}, {"a comment", "-x y"}};
  for (const auto& c : cases) {
    std::string link = dir + "\\a.lnk", target = dir + "\\Ondrel.exe";
    EXPECT_TRUE(CreateShortcut(link.c_str(), c.description, target.c_str(), c.arguments));
    EXPECT_EQ(readback(link), target + "|" + c.arguments + "|" + c.description);
  }
}

// A file that is not a shortcut is overwritten. The second write clears the "-icon" left by the
// first.
TEST_F(Shortcut, ReplacesAnExistingShortcut) {
  std::string link = dir + "\\a.lnk", target = dir + "\\Ondrel.exe";
  write(link, "not a shortcut at all");
  EXPECT_TRUE(CreateShortcut(link.c_str(), "", target.c_str(), "-icon"));
  EXPECT_EQ(readback(link), target + "|-icon|");
  EXPECT_TRUE(CreateShortcut(link.c_str(), "", target.c_str(), ""));
  EXPECT_EQ(readback(link), target + "||");
}

TEST_F(Shortcut, FailuresLeaveNoFile) {
  const struct {
    const char* name;
    std::string link;
    std::string target;
  } cases[] = {
      {"missing target", dir + "\\a.lnk", dir + "\\DEV\\index.html"},
      {"target is a folder", dir + "\\a.lnk", dir},
      {"missing destination folder", dir + "\\no such folder\\b.lnk", dir + "\\Ondrel.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(CreateShortcut(c.link.c_str(), "", c.target.c_str(), "")) << c.name;
    EXPECT_FALSE(exists(c.link)) << c.name;
  }
  // Checks that CreateShortcut does not create the missing destination folder.
  EXPECT_FALSE(exists(dir + "\\no such folder")) << "no folder is created";
}

// The UTF-16 writer, for shell folders whose names the ANSI code page cannot spell, tells a
// missing target apart from a folder that refused the shortcut.
TEST_F(Shortcut, WideLinkPathsAndResults) {
  std::wstring wdir(dir.begin(), dir.end());   // the temporary folder's path is ASCII here
  // Characters outside most ANSI code pages, so only a wide path can name this folder.
  std::wstring folder = wdir + L"\\\u03a9\u30b9\u30bf\u30fc\u30c8";   // Greek and katakana
  std::string target = dir + "\\Ondrel.exe";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const struct {
    const char* name;
    std::wstring link;
    std::string target;
    ShortcutResult expected;
  } cases[] = {
      {"saved", folder + L"\\a.lnk", target, SHORTCUT_SAVED},
      {"missing target", folder + L"\\b.lnk", dir + "\\DEV\\index.html", SHORTCUT_NOTARGET},
      {"missing folder", folder + L"\\none\\b.lnk", target, SHORTCUT_NOTSAVED},
  };
  for (const auto& c : cases) {
    // The link path is wide, while the target and arguments stay narrow.
    EXPECT_EQ(writeshortcut(c.link.c_str(), "", c.target.c_str(), "-icon"), c.expected) << c.name;
    // A file must exist exactly when the result is SHORTCUT_SAVED.
    EXPECT_EQ(GetFileAttributesW(c.link.c_str()) != INVALID_FILE_ATTRIBUTES,
              c.expected == SHORTCUT_SAVED) << c.name;
  }
  EXPECT_EQ(GetFileAttributesW((folder + L"\\none").c_str()), INVALID_FILE_ATTRIBUTES);
  // Cleaned up here because TearDown knows only the narrow names.
  DeleteFileW((folder + L"\\a.lnk").c_str());
  RemoveDirectoryW(folder.c_str());
}

// Compares loadsetupfolders with what the system reports. The program folder is the executable's
// path cut at its last backslash.
TEST(SetupFoldersOnWindows, FromTheRunningSystem) {
  SetupFolders f;
  loadsetupfolders(&f);
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  *std::strrchr(module, '\\') = '\0';
  EXPECT_STREQ(f.ProgramFolder, module);
  char windir[MAX_PATH], profile[MAX_PATH];
  ASSERT_TRUE(GetEnvironmentVariableA("WINDIR", windir, MAX_PATH));
  ASSERT_TRUE(GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH));
  EXPECT_STREQ(f.WindowsFolder, windir);
  EXPECT_STREQ(f.ProfileFolder, profile);   // Wine is of the NT family
  char local[MAX_PATH];
  // When the buffer is too small, GetEnvironmentVariableA returns the size it needs, so n <
  // MAX_PATH means the value fit. An unset variable returns 0, and the folder is then expected to
  // be "".
  DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
  EXPECT_STREQ(f.LocalAppDataFolder, n && n < MAX_PATH ? local : "");
  EXPECT_EQ(std::string(f.QuickLaunchFolder),
            std::string(profile) + "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch");
}

}  // namespace
