// Code-page conversions on Windows: the system's own tables, CP_ACP or 932 <-> UTF-16 <->
// UTF-8. The lossy ones use no special flags (unmappable characters take the code page's
// default character); the strict one asks the system to refuse instead.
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

const UINT kShiftJis = 932;

}  // namespace

bool sjistoutf8(const char *text, std::size_t n, std::string &out) {
  return convert(kShiftJis, CP_UTF8, text, n, out);
}

strictconversion utf8tosjisstrict(const char *text, std::size_t n, std::string &out) {
  out.clear();
  if (n == 0) return strictconversion::ok;
  std::string named = cp932names(text, n);
  if (named.size() > INT_MAX) return strictconversion::failed;
  const int bytes = static_cast<int>(named.size());
  text = named.data();
  int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, bytes, nullptr, 0);
  if (count <= 0)
    return GetLastError() == ERROR_NO_UNICODE_TRANSLATION ? strictconversion::notutf8
                                                          : strictconversion::failed;
  std::vector<wchar_t> wide(static_cast<std::size_t>(count));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, bytes, wide.data(), count) != count)
    return strictconversion::failed;
  // The system's table gives U+0080 and U+F8F0-U+F8F3 the bytes 0x80, 0xA0 and 0xFD-0xFF,
  // which are no characters of Shift_JIS: refused, as on every other platform.
  for (wchar_t w : wide)
    if (w == 0x80 || (w >= 0xF8F0 && w <= 0xF8F3)) return strictconversion::unmappable;
  // Without WC_NO_BEST_FIT_CHARS the system would write 0x5C for U+00A5 and 0x7E for U+203E;
  // with it, such characters take the default character, which usedDefault reports.
  BOOL useddefault = FALSE;
  int size = WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(), count, nullptr, 0,
                                 nullptr, &useddefault);
  if (size <= 0) return strictconversion::failed;
  if (useddefault) return strictconversion::unmappable;
  out.resize(static_cast<std::size_t>(size));
  if (WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(), count, &out[0], size,
                          nullptr, &useddefault) != size)
    return strictconversion::failed;
  return useddefault ? strictconversion::unmappable : strictconversion::ok;
}

bool ansitoutf8(const char *text, std::size_t n, std::string &out) {
  return convert(CP_ACP, CP_UTF8, text, n, out);
}

bool utf8toansi(const char *text, std::size_t n, std::string &out) {
  return convert(CP_UTF8, CP_ACP, text, n, out);
}
