// Code-page conversions on Windows: the system's own tables, CP_ACP <-> UTF-16 <-> UTF-8,
// without special flags (unmappable characters take the code page's default character).
#include <windows.h>

#include <climits>
#include <new>
#include <vector>

#include "codepage.h"

namespace {

bool towide(UINT cp, const char *text, std::size_t n, std::vector<wchar_t> &wide) {
  if (n > INT_MAX) return false;
  int count = MultiByteToWideChar(cp, 0, text, static_cast<int>(n), nullptr, 0);
  if (count <= 0) return false;
  wide.resize(static_cast<std::size_t>(count));
  return MultiByteToWideChar(cp, 0, text, static_cast<int>(n), wide.data(), count) == count;
}

bool fromwide(UINT cp, const std::vector<wchar_t> &wide, std::string &out) {
  int count = WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                  nullptr, nullptr);
  if (count <= 0) return false;
  out.resize(static_cast<std::size_t>(count));
  return WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), &out[0], count,
                             nullptr, nullptr) == count;
}

bool convert(UINT from, UINT to, const char *text, std::size_t n, std::string &out) {
  out.clear();
  if (n == 0) return true;
  try {
    std::vector<wchar_t> wide;
    return towide(from, text, n, wide) && fromwide(to, wide, out);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace

bool ansitoutf8(const char *text, std::size_t n, std::string &out) {
  return convert(CP_ACP, CP_UTF8, text, n, out);
}

bool utf8toansi(const char *text, std::size_t n, std::string &out) {
  return convert(CP_UTF8, CP_ACP, text, n, out);
}
