// Windows only: the string resource shown when Windows Sockets cannot be started.
#include <gtest/gtest.h>
#include <windows.h>

#include "exports_support.h"

namespace {

TEST(TimewellExports, SocketFailureMessageIsStringResource101) {
  HMODULE lib = LoadLibraryExA(pluginpath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(lib, nullptr);
  wchar_t text[128] = {};
  ASSERT_GT(LoadStringW(lib, 101, text, 128), 0);
  // "Windowsソケットの初期化に失敗しました。"
  EXPECT_EQ(std::wstring(text), std::wstring(L"Windows\u30bd\u30b1\u30c3\u30c8\u306e\u521d\u671f\u5316"
                                             L"\u306b\u5931\u6557\u3057\u307e\u3057\u305f\u3002"));
  FreeLibrary(lib);
}
}  // namespace
