// Whether a server text asks for authenticated time. Apart from the rest of nts.cpp so that
// the plug-in can tell an "nts://" text without linking the TLS client and its library.
#include <cctype>
#include <cstddef>

#include "nts.h"

bool ntsservertext(const char *text) {
  static const char scheme[] = "nts://";
  for (std::size_t i = 0; i < sizeof scheme - 1; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;   // stops at the NUL
  return true;
}
