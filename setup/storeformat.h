/*
** The layout of the host's shared store, read from a block of bytes: lines of key, "=" and
** value, each ended by CR LF, up to the first empty line or the last CR LF. Platform-free,
** so that the same reader serves the Windows file mapping and the native tests.
**
** The reader looks at no byte at or past data + size, whatever the publisher wrote: a block
** without any CR LF, or one whose last line runs to its very end, holds no further entry.
*/
#ifndef ONDREL_SETUP_STOREFORMAT_H
#define ONDREL_SETUP_STOREFORMAT_H

#include <cstddef>

/* The value of the first entry whose key is exactly `key` (case-sensitive, followed by "="),
** as a new NUL-terminated text from malloc that the caller frees; null when there is none. */
char* storefindvalue(const char* data, size_t size, const char* key);

/* Reads a value as a signed decimal number: leading white space, an optional sign, then
** digits; reading stops at the first other character and no digits give 0. A number too
** large for the result saturates instead of overflowing. */
long long storereadnumber(const char* text);

#endif
