// Conversions between UTF-8 and the host's code pages. The translation plug-in speaks UTF-8 to
// its web service while the host's texts are in the ANSI code page (Shift_JIS, code page 932,
// on the systems it is made for). The SAORI frame meets hosts whose script engine writes
// UTF-8, and converts their requests to code page 932 and its answers back, whatever the
// system's ANSI code page is. Windows converts through UTF-16 with the system's own tables;
// POSIX systems have no ANSI code page, so there it is CP932 through iconv.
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

// n bytes of code page 932 text to UTF-8, whatever the ANSI code page: the same bytes that
// ansitoutf8 gives on a system whose ANSI code page is 932 (bytes that make no character
// become U+30FB). False only when memory or the converter cannot be had.
bool sjistoutf8(const char *text, std::size_t n, std::string &out);

enum class strictconversion {
  ok,           // out holds the converted text
  notutf8,      // the bytes are not well-formed UTF-8 (overlong forms and surrogates included)
  unmappable,   // a character has no form of its own in the target code page
  failed,       // the converter cannot be had
};

// n bytes of UTF-8 to code page 932, refusing rather than guessing: a character that the code
// page lacks, or reaches only by a best-fit mapping (U+301C WAVE DASH, U+00A5 YEN SIGN, ...,
// which would not come back as themselves), makes the whole text unmappable. Malformed UTF-8
// is reported before any such character. out is meaningful only with ok; std::bad_alloc
// when memory runs out.
strictconversion utf8tosjisstrict(const char *text, std::size_t n, std::string &out);
