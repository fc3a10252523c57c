// Shift_JIS-aware text helpers of the web plug-ins: lead-byte test, search at character
// boundaries, percent-encoding for URL query values, and the two replacers that rebuild a
// growable text buffer (a malloc'd block of capacity + 1 bytes holding a NUL-terminated text).
#pragma once

// True for 0x81-0x9F and 0xE0-0xEF: the byte and the one after it form one character.
bool sjislead(unsigned char c);

// The first match of pattern in text that starts at a character boundary, or null.
// An empty pattern is never found.
const char *sjisfind(const char *text, const char *pattern);

// Percent-encodes src into dst (room for capacity + 1 bytes). Returns the encoded length, or
// 0 without touching dst when capacity < 3 * strlen(src).
int urlencode(const char *src, char *dst, int capacity);

// Replace every span from open to the next close (or every occurrence of search) by
// replacement, left to right. buffer and capacity are updated when the block is swapped;
// the result is the block buffer points to afterwards.
char *replacerange(char *&buffer, int &capacity, const char *open, const char *close,
                   const char *replacement);
char *replaceall(char *&buffer, int &capacity, const char *search, const char *replacement);
