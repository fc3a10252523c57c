// The substitution list "correct.txt": rules "search,replacement" applied to the host's text
// before it is sent, so that a user can steer the translation of words the service gets
// wrong. The list is read anew at every consult.
#include <cstdlib>
#include <cstring>
#include <new>

#include "hostblock.h"
#include "lexferry.h"
#include "lexplatform.h"
#include "textutil.h"

namespace {
// The list is read in pieces of at most this many bytes; a longer line makes several pieces,
// each handled as a line of its own.
const int kPiece = 127;

// A few rules such as "a,aa" double the text each time; past this length the text could never
// be sent anyway, and the next doubling would exhaust memory or the int capacity.
const std::size_t kMaxText = std::size_t(64) << 20;
}  // namespace

bool applyrules(std::FILE *list, char *&buffer, int &capacity) {
  char line[kPiece + 1];
  while (std::fgets(line, sizeof line, list)) {
    if (line[0] == '#') continue;
    char *comma = std::strchr(line, ',');
    if (!comma) continue;
    *comma = '\0';
    char *replacement = comma + 1;
    replacement[std::strcspn(replacement, "\r\n")] = '\0';
    std::size_t n = std::strlen(buffer), search = std::strlen(line), repl = std::strlen(replacement);
    // The longest text this rule can make: every search text replaced.
    if (search > 0 && repl > search && (n > kMaxText || n / search * (repl - search) > kMaxText - n))
      return false;
    // Most rules of a long list do not occur in a short text: replaceall would rebuild the
    // text unchanged, so a rule that finds nothing is passed over.
    if (sjisfind(buffer, line)) replaceall(buffer, capacity, line, replacement);
  }
  return true;
}

char *substitute(const std::string &pluginfolder, char *text) {
  std::string path;
  try {
    path = pluginfolder + kPathSeparator + "correct.txt";
  } catch (const std::bad_alloc &) {
    hostfree(text);
    return nullptr;
  }
  std::FILE *list = std::fopen(path.c_str(), "r");
  if (!list) return text;

  std::size_t n = std::strlen(text);
  int capacity = static_cast<int>(n);
  char *buffer = static_cast<char *>(std::malloc(n + 1));
  char *source = nullptr;
  if (buffer) {
    std::memcpy(buffer, text, n + 1);
    if (applyrules(list, buffer, capacity)) {
      std::size_t m = std::strlen(buffer);
      source = hostalloc(m + 1);
      if (source) std::memcpy(source, buffer, m + 1);
    }
    std::free(buffer);
  }
  std::fclose(list);
  hostfree(text);
  return source;
}
