// The setup tool's platform-free parts: the shared store's entry reader, the reading of the
// window handle, the folder set with its path composition, and the message that lists the
// shortcuts that could not be written. Cases are tables; every store is copied into a heap
// block of exactly its size, so that a read past its end is caught by the sanitizers.
#include "failures.h"
#include "setupfolders.h"
#include "storeformat.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct StoreCase {
  const char* name;
  std::string content;
  const char* key;
  const char* expected;   // null: no entry found
};

std::string found(const std::string& content, const char* key, bool* any) {
  // The block holds exactly the content's bytes and the reader is told content.size(), so any read
  // past the last byte leaves the heap block. Empty content still gets a one-byte block so that a
  // real pointer is passed, but the length passed stays 0. The returned value is released with
  // std::free, so it must come from malloc.
  std::unique_ptr<char[]> block(new char[content.size() ? content.size() : 1]);
  std::memcpy(block.get(), content.data(), content.size());
  char* value = storefindvalue(block.get(), content.size(), key);
  *any = value != nullptr;
  // A missing entry and an empty value both give "" here, which is why the caller has the separate
  // flag `any` to tell the two apart.
  std::string out = value ? value : "";
  std::free(value);
  return out;
}

// Rules the rows pin down: the key matches exactly, with case and no blank before '='. The value
// is everything after the first '=', untrimmed, up to CR LF. Only CR LF ends a line, and an empty
// line ends the list. A line not closed by CR LF inside the block is not found. The first match
// wins, and a NUL ends the line's text.
TEST(SetupStore, EntriesTable) {
  // 4096 bytes with no line end at all, so the reader must scan to the block's end. The CR variant
  // makes 4097 bytes and ends on half a line break.
  const std::string many(4096, 'x');
  // Rows with an embedded NUL build std::string with an explicit length, because a plain literal
  // would stop at the NUL.
  const StoreCase cases[] = {
      {"typical", "Name=Ondrel\r\nHWnd=1234\r\n\r\n", "HWnd", "1234"},
      {"empty store", "\r\n\r\n", "HWnd", nullptr},
      {"zero", "HWnd=0\r\n\r\n", "HWnd", "0"},
      {"empty value", "HWnd=\r\n\r\n", "HWnd", ""},
      {"letters", "HWnd=abc\r\n\r\n", "HWnd", "abc"},
      {"longer key", "HWndX=5\r\n\r\n", "HWnd", nullptr},
      {"other case", "hwnd=5\r\n\r\n", "HWnd", nullptr},
      {"blank before equals", "HWnd =1\r\n\r\n", "HWnd", nullptr},
      {"key without equals", "HWnd\r\n\r\n", "HWnd", nullptr},
      {"second equals kept", "HWnd=5=6\r\n\r\n", "HWnd", "5=6"},
      {"value not trimmed", "HWnd= 7 \r\n\r\n", "HWnd", " 7 "},
      {"after empty line", "A=1\r\n\r\nHWnd=5\r\n\r\n", "HWnd", nullptr},
      {"empty line first", "\r\nHWnd=5\r\n\r\n", "HWnd", nullptr},
      {"last entry without CR LF", "A=1\r\nHWnd=5", "HWnd", nullptr},
      {"last entry with CR only", "A=1\r\nHWnd=5\r", "HWnd", nullptr},
      {"list not closed by empty line", "A=1\r\nHWnd=5\r\n", "HWnd", "5"},
      {"two entries, first wins", "HWnd=5\r\nHWnd=6\r\n\r\n", "HWnd", "5"},
      {"LF alone is no line end", "A=1\nHWnd=5\r\n\r\n", "HWnd", nullptr},
      {"LF alone inside a value", "HWnd=5\n6\r\n\r\n", "HWnd", "5\n6"},
      {"bare CR inside a value", "HWnd=5\r6\r\n\r\n", "HWnd", "5\r6"},
      {"NUL ends the line's text", std::string("HWnd=5\0" "9\r\n\r\n", 11), "HWnd", "5"},
      {"NUL inside the key", std::string("HW\0nd=5\r\n\r\n", 11), "HWnd", nullptr},
      {"Shift_JIS value", "HWnd=\x83\x5c\r\n\r\n", "HWnd", "\x83\x5c"},
      {"no CR LF, whole block", many, "HWnd", nullptr},
      {"no CR LF, ends in CR", many + "\r", "HWnd", nullptr},
      {"nothing at all", "", "HWnd", nullptr},
  };
  for (const StoreCase& c : cases) {
    bool any = false;
    std::string value = found(c.content, c.key, &any);
    // Presence is checked for every row. The value is compared only when an entry was both found
    // and expected, so a wrongly found entry fails once, not twice.
    EXPECT_EQ(any, c.expected != nullptr) << c.name;
    if (any && c.expected) {
      EXPECT_EQ(value, c.expected) << c.name;
    }
  }
}

// The rows expect the following. Leading spaces, tabs, CR and LF are skipped, and one optional
// sign is read. Digits are read up to the first non-digit, and the result is 0 when there are
// none. Values beyond the long long range clamp to LLONG_MAX or LLONG_MIN. For example, "5=6"
// gives 5 and "- 17" gives 0.
TEST(SetupStore, NumberTable) {
  const struct {
    const char* text;
    long long expected;
  } cases[] = {
      {"0", 0}, {"", 0}, {"abc", 0}, {"1234", 1234}, {"5=6", 5}, {"  42", 42},
      {"\t\r\n 42x", 42}, {"-17", -17}, {"+17", 17}, {"- 17", 0}, {"--1", 0}, {"12 34", 12},
      {"9223372036854775807", LLONG_MAX}, {"99999999999999999999999", LLONG_MAX},
      {"-9223372036854775808", LLONG_MIN}, {"-99999999999999999999999", LLONG_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(storereadnumber(c.text), c.expected) << c.text;
}

// The folder set. Startup names in Shift_JIS, as the tool writes them.
const char kWide[] = "\\\x83X\x83^\x81[\x83g \x83\x81\x83j\x83\x85\x81[\\\x83v\x83\x8D\x83O\x83\x89\x83\x80"
                     "\\\x83X\x83^\x81[\x83g\x83" "A\x83" "b\x83v";
// The table expects this single-byte spelling for major version 4, and kWide for versions 5 and 6,
// whatever the platform id.
const char kNarrow[] = "\\\xBD\xC0\xB0\xC4 \xD2\xC6\xAD\xB0\\\xCC\xDF\xDB\xB8\xDE\xD7\xD1\\\xBD\xC0\xB0\xC4\xB1\xAF\xCC\xDF";
// 58 characters long; it is appended to ProfileFolder for the Quick Launch folder.
const char kQuick[] = "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";

// Checks the same names as kWide and kNarrow, but as byte arrays. A hex escape in a literal runs
// on through any following hex digit, which is why kWide splits its literal before "A" and "b".
// These arrays do not depend on that splitting.
TEST(SetupFolders, StartupNameBytes) {
  // The bytes exactly as the folder names are spelt on a Japanese system.
  const unsigned char wide[] = {0x83, 0x58, 0x83, 0x5E, 0x81, 0x5B, 0x83, 0x67, 0x20, 0x83, 0x81,
                                0x83, 0x6A, 0x83, 0x85, 0x81, 0x5B, 0x5C, 0x83, 0x76, 0x83, 0x8D,
                                0x83, 0x4F, 0x83, 0x89, 0x83, 0x80, 0x5C, 0x83, 0x58, 0x83, 0x5E,
                                0x81, 0x5B, 0x83, 0x67, 0x83, 0x41, 0x83, 0x62, 0x83, 0x76};
  const unsigned char narrow[] = {0xBD, 0xC0, 0xB0, 0xC4, 0x20, 0xD2, 0xC6, 0xAD, 0xB0,
                                  0x5C, 0xCC, 0xDF, 0xDB, 0xB8, 0xDE, 0xD7, 0xD1, 0x5C,
                                  0xBD, 0xC0, 0xB0, 0xC4, 0xB1, 0xAF, 0xCC, 0xDF};
  SetupFolders f;
  // In order: module path, its length (14), WINDIR, USERPROFILE, platform id, major version,
  // LOCALAPPDATA. "C:\\P" is 4 bytes, and a backslash follows it, so the name starts at offset 5.
  SetupInputs in = {"C:\\x\\setup.exe", 14, "C:\\WIN", "C:\\P", 2, 5, "C:\\L"};
  computesetupfolders(in, &f);
  // ASSERT rather than EXPECT, so that memcmp never reads past a shorter string.
  ASSERT_EQ(std::strlen(f.StartupFolder), 5 + sizeof wide);
  EXPECT_EQ(0, std::memcmp(f.StartupFolder + 5, wide, sizeof wide));
  in.majorversion = 4;
  computesetupfolders(in, &f);
  ASSERT_EQ(std::strlen(f.StartupFolder), 5 + sizeof narrow);
  EXPECT_EQ(0, std::memcmp(f.StartupFolder + 5, narrow, sizeof narrow));
}

// A path of 259 characters is the longest kept. On platform 1 the profile folder is WINDIR, and
// USERPROFILE is ignored. The program folder is the module path up to its last backslash. With no
// profile folder, there is neither a Startup folder nor a Quick Launch folder.
TEST(SetupFolders, VersionAndVariablesTable) {
  const std::string longvalue(259, 'L'), toolong(260, 'L');
  // "C:\\" is 3 characters and is followed by 198 'p's, giving 201. Adding the 58 characters of
  // kQuick makes 259, so the row sits exactly at the limit.
  const std::string nearlimit = "C:\\" + std::string(259 - 3 - 58, 'p');   // + Quick Launch = 259
  const struct {
    const char* name;
    const char* module;
    const char* windir;
    const char* profile;
    unsigned long platform, major;
    const char* program;
    const char* windows;
    const char* profilefolder;
    const char* startuptail;   // null: no Startup folder
    bool quicklaunch;
  } cases[] = {
      {"NT 6", "C:\\Ondrel\\setup.exe", "C:\\windows", "C:\\users\\me", 2, 6,
       "C:\\Ondrel", "C:\\windows", "C:\\users\\me", kWide, true},
      {"NT 5", "C:\\Ondrel\\setup.exe", "C:\\WINNT", "C:\\Documents and Settings\\me", 2, 5,
       "C:\\Ondrel", "C:\\WINNT", "C:\\Documents and Settings\\me", kWide, true},
      {"NT 4", "C:\\Ondrel\\setup.exe", "C:\\WINNT", "C:\\WINNT\\Profiles\\me", 2, 4,
       "C:\\Ondrel", "C:\\WINNT", "C:\\WINNT\\Profiles\\me", kNarrow, true},
      {"95 family", "C:\\Ondrel\\setup.exe", "C:\\WINDOWS", "C:\\ignored", 1, 4,
       "C:\\Ondrel", "C:\\WINDOWS", "C:\\WINDOWS", kNarrow, true},
      {"other platform, 5", "C:\\Ondrel\\setup.exe", "C:\\WINDOWS", "C:\\ignored", 1, 5,
       "C:\\Ondrel", "C:\\WINDOWS", "C:\\WINDOWS", kWide, true},
      {"drive root", "C:\\setup.exe", "C:\\windows", "C:\\u", 2, 6,
       "C:", "C:\\windows", "C:\\u", kWide, true},
      {"no backslash", "setup.exe", "C:\\windows", "C:\\u", 2, 6,
       "", "C:\\windows", "C:\\u", kWide, true},
      {"no module path", nullptr, "C:\\windows", "C:\\u", 2, 6,
       "", "C:\\windows", "C:\\u", kWide, true},
      {"no USERPROFILE on NT", "C:\\O\\setup.exe", "C:\\windows", nullptr, 2, 6,
       "C:\\O", "C:\\windows", "", nullptr, false},
      {"empty USERPROFILE", "C:\\O\\setup.exe", "C:\\windows", "", 2, 6,
       "C:\\O", "C:\\windows", "", nullptr, false},
      {"no WINDIR on NT", "C:\\O\\setup.exe", nullptr, "C:\\u", 2, 6,
       "C:\\O", "", "C:\\u", kWide, true},
      {"no WINDIR on 95", "C:\\O\\setup.exe", nullptr, "C:\\u", 1, 4,
       "C:\\O", "", "", nullptr, false},
      {"profile too long for Startup", "C:\\O\\setup.exe", "C:\\w", longvalue.c_str(), 2, 6,
       "C:\\O", "C:\\w", longvalue.c_str(), nullptr, false},
      {"Quick Launch just fits", "C:\\O\\setup.exe", "C:\\w", nearlimit.c_str(), 2, 6,
       "C:\\O", "C:\\w", nearlimit.c_str(), kWide, true},
      {"WINDIR too long to keep", "C:\\O\\setup.exe", toolong.c_str(), "C:\\u", 2, 6,
       "C:\\O", "", "C:\\u", kWide, true},
  };
  for (const auto& c : cases) {
    SetupFolders f;
    // Filling with unterminated 'J's makes any field the function does not write show up as a
    // mismatch, for example the two settings paths that must come back as "".
    std::memset(&f, 'J', sizeof f);
    // The module length is passed separately; a null module has length 0.
    SetupInputs in = {c.module, c.module ? std::strlen(c.module) : 0, c.windir, c.profile,
                      c.platform, c.major, "C:\\L"};
    computesetupfolders(in, &f);
    EXPECT_STREQ(f.LocalAppDataFolder, "C:\\L") << c.name;
    // computesetupfolders only clears the two settings paths; composesettingspaths fills them.
    EXPECT_STREQ(f.VirtualStoreSettingsPath, "") << c.name;
    EXPECT_STREQ(f.ProgramFolder, c.program) << c.name;
    EXPECT_STREQ(f.WindowsFolder, c.windows) << c.name;
    EXPECT_STREQ(f.ProfileFolder, c.profilefolder) << c.name;
    EXPECT_STREQ(f.SettingsFilePath, "") << c.name;
    if (c.startuptail)
      EXPECT_EQ(std::string(f.StartupFolder), std::string(c.profilefolder) + c.startuptail) << c.name;
    else
      EXPECT_STREQ(f.StartupFolder, "") << c.name;
    if (c.quicklaunch)
      EXPECT_EQ(std::string(f.QuickLaunchFolder), std::string(c.profilefolder) + kQuick) << c.name;
    else
      EXPECT_STREQ(f.QuickLaunchFolder, "") << c.name;
  }
}

TEST(SetupFolders, ModulePathThatFilledItsBuffer) {
  // A module name query that used the whole buffer may have been cut: no program folder.
  std::string path = "C:\\" + std::string(SETUP_MODULEPATH_MAX - 14, 'd') + "\\setup.exe";
  // The length is 3 + (MAX - 14) + 10 = MAX - 1, the longest path still taken as complete.
  ASSERT_EQ(path.size(), static_cast<size_t>(SETUP_MODULEPATH_MAX - 1));
  SetupFolders f;
  SetupInputs in = {path.c_str(), path.size(), "C:\\w", "C:\\u", 2, 6, "C:\\L"};
  computesetupfolders(in, &f);
  // The substring drops the 10 characters of "\\setup.exe".
  EXPECT_EQ(std::string(f.ProgramFolder), path.substr(0, path.size() - 10));
  // Only the reported length changes, not the text. Reaching the buffer size alone makes the
  // program folder empty.
  in.modulepathlen = SETUP_MODULEPATH_MAX;
  computesetupfolders(in, &f);
  EXPECT_STREQ(f.ProgramFolder, "");
}

// The settings file is the Windows folder plus "\\Ondrel.ini", with no trimming, so "C:\\" gives a
// doubled backslash. A VirtualStore path is made only when the Windows folder starts with a letter
// and a colon and is not drive-relative. UNC, "C:Windows" and "1:" get none.
TEST(SetupFolders, SettingsPathsTable) {
  // The settings file in the Windows folder, and where the system put it for a host whose
  // writes there it redirected: LOCALAPPDATA\VirtualStore\<the Windows folder without its drive>.
  const std::string l227 = "C:\\" + std::string(224, 'l');   // + \VirtualStore\Windows\Ondrel.ini = 259
  // 228 + 32 = 260, one past the limit.
  const std::string l228 = l227 + "l";                     // 260: does not fit
  const std::string justfits = l227 + "\\VirtualStore\\Windows\\Ondrel.ini";
  const std::string toolong(260, 'L');
  const struct {
    const char* name;
    const char* localappdata;
    const char* windir;
    const char* settings;
    const char* virtualstore;   // "": no second deletion
  } cases[] = {
      {"typical", "C:\\Users\\me\\AppData\\Local", "C:\\Windows", "C:\\Windows\\Ondrel.ini",
       "C:\\Users\\me\\AppData\\Local\\VirtualStore\\Windows\\Ondrel.ini"},
      {"other drives, lower-case letter", "D:\\L", "e:\\WINNT\\sys", "e:\\WINNT\\sys\\Ondrel.ini",
       "D:\\L\\VirtualStore\\WINNT\\sys\\Ondrel.ini"},
      {"drive root", "C:\\L", "C:\\", "C:\\\\Ondrel.ini", "C:\\L\\VirtualStore\\Ondrel.ini"},
      {"bare drive", "C:\\L", "C:", "C:\\Ondrel.ini", "C:\\L\\VirtualStore\\Ondrel.ini"},
      // A last byte 0x5C that is the second byte of a character (here "\x83\x5C") stays.
      {"Shift_JIS trail byte", "C:\\L", "C:\\W\x83\x5C", "C:\\W\x83\x5C\\Ondrel.ini",
       "C:\\L\\VirtualStore\\W\x83\x5C\\Ondrel.ini"},
      {"no LOCALAPPDATA", nullptr, "C:\\Windows", "C:\\Windows\\Ondrel.ini", ""},
      {"empty LOCALAPPDATA", "", "C:\\Windows", "C:\\Windows\\Ondrel.ini", ""},
      {"LOCALAPPDATA too long to keep", toolong.c_str(), "C:\\Windows", "C:\\Windows\\Ondrel.ini", ""},
      {"no WINDIR", "C:\\L", nullptr, "", ""},
      {"network Windows folder", "C:\\L", "\\\\srv\\share\\Windows",
       "\\\\srv\\share\\Windows\\Ondrel.ini", ""},
      {"drive-relative Windows folder", "C:\\L", "C:Windows", "C:Windows\\Ondrel.ini", ""},
      {"no letter before the colon", "C:\\L", "1:\\Windows", "1:\\Windows\\Ondrel.ini", ""},
      {"just fits", l227.c_str(), "C:\\Windows", "C:\\Windows\\Ondrel.ini",
       justfits.c_str()},
      {"one byte too long", l228.c_str(), "C:\\Windows", "C:\\Windows\\Ondrel.ini", ""},
  };
  for (const auto& c : cases) {
    SetupFolders f;
    std::memset(&f, 'J', sizeof f);
    SetupInputs in = {"C:\\O\\setup.exe", 14, c.windir, "C:\\u", 2, 6, c.localappdata};
    computesetupfolders(in, &f);
    // composesettingspaths gets only the folder set, so it must run after computesetupfolders has
    // filled WindowsFolder and LocalAppDataFolder.
    composesettingspaths(&f);
    EXPECT_STREQ(f.SettingsFilePath, c.settings) << c.name;
    EXPECT_STREQ(f.VirtualStoreSettingsPath, c.virtualstore) << c.name;
  }
  // Confirms the arithmetic above, so that the "just fits" row really is 259 characters.
  EXPECT_EQ(justfits.size(), 259u);
}

// On success the expected result is 1 with folder + tail in out. Otherwise the expected result is
// 0 with out left as "". An empty folder is refused, so that "\\Ondrel.exe" never becomes a path
// from the drive root.
TEST(SetupFolders, ComposePathTable) {
  const std::string f258(258, 'f'), f249(249, 'f'), f248(248, 'f');
  const struct {
    const char* folder;
    const char* tail;
    bool fits;
  } cases[] = {
      {"C:\\O", "\\Ondrel.exe", true},
      {"C:", "\\Ondrel.exe", true},
      {"", "\\Ondrel.exe", false},              // never root-relative
      {f258.c_str(), "\\", true},               // 259 characters and the terminator
      {f248.c_str(), "\\Ondrel.ini", true},     // 259
      {f249.c_str(), "\\Ondrel.ini", false},    // 260: does not fit
  };
  for (const auto& c : cases) {
    char out[SETUP_PATH_MAX];
    // The 'J' fill makes the string check fail if composepath leaves out without a terminator on
    // failure.
    std::memset(out, 'J', sizeof out);
    EXPECT_EQ(composepath(out, c.folder, c.tail), c.fits ? 1 : 0) << c.folder;
    EXPECT_EQ(std::string(out), c.fits ? std::string(c.folder) + c.tail : std::string()) << c.folder;
  }
}

// Expected texts are written here in UTF-8 and compared as the tool's Shift_JIS bytes.
std::string sjis(const std::string& utf8) {
  // Room to spare: no character takes more bytes in CP932 than in UTF-8. The extra byte is for the
  // terminator.
  std::string out(utf8.size() * 2 + 1, '\0');
#ifdef _WIN32
  std::wstring wide(utf8.size() + 1, L'\0');
  // A length of -1 converts the terminator too, so n and m count it; hence m - 1 below.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0],
                              static_cast<int>(wide.size()));
  int m = n > 0 ? WideCharToMultiByte(932, 0, wide.c_str(), -1, &out[0],
                                      static_cast<int>(out.size()), nullptr, nullptr)
                : 0;
  // A failed conversion yields "", which the assertion in MessageTable turns into a stop.
  out.resize(m > 0 ? m - 1 : 0);
#else
  iconv_t cd = iconv_open("CP932", "UTF-8");
  char* in = const_cast<char*>(utf8.data());
  char* o = &out[0];
  size_t inleft = utf8.size(), outleft = out.size();
  // iconv writes no terminator and returns (size_t)-1 on failure. The length is taken from how
  // much of the output buffer was used.
  size_t r = iconv(cd, &in, &inleft, &o, &outleft);
  iconv_close(cd);
  out.resize(r == static_cast<size_t>(-1) ? 0 : out.size() - outleft);
#endif
  return out;
}

// Layout expected: the head, then for each failure a bullet line with its label and link name,
// each folder tried on its own line after a full-width space, and then the hint. An empty failure
// list gives no message at all.
TEST(SetupFailures, MessageTable) {
  const std::string head = "次のショートカットを作成できませんでした。\n\n";
  const std::string hint = "\nフォルダーが存在し、書き込みが許可されているか確認してください。";
  // A folder with a Japanese name, spelt in Shift_JIS as the folder set holds it.
  const std::string japanese = sjis("C:\\Users\\me\\スタート メニュー\\プログラム\\スタートアップ");
  const struct {
    const char* name;
    std::vector<SetupFailure> failures;
    std::string expected;   // UTF-8; empty: no message at all
  } cases[] = {
      {"nothing failed", {}, ""},
      {"each registration, in the order of the steps, with every folder tried",
       {{SETUP_REG_QUICKLAUNCH, {"C:\\p\\Quick Launch"}},
        {SETUP_REG_STARTUP, {japanese, "C:\\Users\\me\\AppData\\Programs\\StartUp"}},
        {SETUP_REG_MANUALS, {"C:\\Program Files\\Ondrel"}}},
       head + "・クイック起動バー（Ondrel.lnk）\n　C:\\p\\Quick Launch\n"
              "・スタートアップ（Ondrel.lnk）\n"
              "　C:\\Users\\me\\スタート メニュー\\プログラム\\スタートアップ\n"
              "　C:\\Users\\me\\AppData\\Programs\\StartUp\n"
              "・各種マニュアル（開発者向け仕様書.lnk）\n　C:\\Program Files\\Ondrel\n" + hint},
      {"no folder known", {{SETUP_REG_STARTUP, {}}},
       head + "・スタートアップ（Ondrel.lnk）\n" + hint},
  };
  for (const auto& c : cases) {
    // A non-empty text that converts to nothing means that no CP932 converter is available, so the
    // row stops instead of reporting a false mismatch.
    ASSERT_FALSE(c.expected.size() && sjis(c.expected).empty()) << "no CP932 converter";
    EXPECT_EQ(failuremessage(c.failures), sjis(c.expected)) << c.name;
  }
}

}  // namespace
