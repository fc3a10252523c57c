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

// What a page may hold but no answer may, as code page 932 reads it: a byte that makes no
// character (0x80, 0xA0, 0xFD-0xFF, a lead byte without a trail byte after it) and a
// character of the user-defined area (lead bytes 0xF0-0xF9, U+E000-U+E757 in Unicode). Windows
// reads the single bytes as U+0080 (a control character) and U+F8F0-U+F8F3 (private use),
// glibc's iconv as no character. The n bytes of Shift_JIS text with each of them as the default
// character U+30FB (0x81 0x45); every other byte, control bytes included, stays as it is, so
// text without them comes back byte for byte. std::bad_alloc when memory runs out.
std::string sjiswithoutstrays(const char *text, std::size_t n);

// The same for UTF-8 text: each C1 control character (U+0080-U+009F) and each private-use
// character (U+E000-U+F8FF, planes 15 and 16) becomes U+30FB. Every other byte, malformed
// ones included, stays as it is. std::bad_alloc when memory runs out.
std::string utf8withoutprivate(const char *text, std::size_t n);

enum class strictconversion {
  ok,           // out holds the converted text
  notutf8,      // the bytes are not well-formed UTF-8 (overlong forms and surrogates included)
  unmappable,   // a character has no form of its own in the target code page
  failed,       // the converter cannot be had
};

// n bytes of UTF-8 with each character that JIS X 0208 names one way and code page 932 another
// (U+301C WAVE DASH, U+2212, U+2016, U+00A2, U+00A3, U+00AC, U+2014) written under code page
// 932's name (U+FF5E, U+FF0D, U+2225, U+FFE0, U+FFE1, U+FFE2, U+2015): the same character,
// with the same Shift_JIS bytes. Every other byte stays as it is (malformed UTF-8 as well).
// std::bad_alloc when memory runs out.
std::string cp932names(const char *text, std::size_t n);

// n bytes of UTF-8 to code page 932, refusing rather than guessing: the characters that JIS
// X 0208 names otherwise than code page 932 (cp932names) take their Shift_JIS bytes; any other
// character that the code page lacks, or reaches only by a best-fit mapping (U+00A5 YEN SIGN
// and U+203E OVERLINE, whose bytes 0x5C and 0x7E are other characters there, ...), makes the
// whole text unmappable, as do U+0080 and U+F8F0-U+F8F3, to which Windows' table gives the
// bytes that make no character (0x80, 0xA0, 0xFD-0xFF). Malformed UTF-8 is reported before
// any such character. out is meaningful only with ok; std::bad_alloc when memory runs out.
strictconversion utf8tosjisstrict(const char *text, std::size_t n, std::string &out);
