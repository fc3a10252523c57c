// Conversions between the system's ANSI code page and UTF-8. The translation plug-in speaks
// UTF-8 to its web service while the host's texts are in the ANSI code page (Shift_JIS, code
// page 932, on the systems it is made for). Windows converts through UTF-16 with the system's
// own tables; POSIX systems have no ANSI code page, so there it is CP932 through iconv.
#pragma once
#include <cstddef>
#include <string>

// n bytes of ANSI text to UTF-8 (a zero byte inside is converted like any other character).
// Bytes that make no character of the code page become the katakana middle dot U+30FB, the
// code page's default character. False only when memory or the converter cannot be had.
bool ansitoutf8(const char *text, std::size_t n, std::string &out);

// n bytes of UTF-8 to ANSI. Malformed UTF-8 becomes U+FFFD first; every character that the
// ANSI code page lacks becomes its default character "?". False as above.
bool utf8toansi(const char *text, std::size_t n, std::string &out);
