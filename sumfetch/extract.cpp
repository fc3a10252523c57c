// The page is read the way it always was: in text mode, in pieces of at most 1023 bytes (one
// line, or a part of a longer one), each examined by itself. Only the first piece with the
// marker counts; its answer is the bold span that follows the marker in that same piece.
#include "extract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textutil.h"

namespace {
const char kMarker[] = "<img src=/images/calc_img.gif>";
const std::size_t kMarkerLength = sizeof kMarker - 1;   // 30
}  // namespace

void extractresult(const char *path, char *&result) {
  FILE *page = std::fopen(path, "rt");
  if (!page) return;
  extractresultfrom(page, result);
  std::fclose(page);
}

void extractresultfrom(std::FILE *page, char *&result) {
  char piece[1024];
  while (std::fgets(piece, sizeof piece, page)) {
    // Plain byte searches: a page is not Shift_JIS text to be walked by characters.
    const char *marker = std::strstr(piece, kMarker);
    if (!marker) continue;
    const char *open = std::strstr(marker + kMarkerLength, "<b>");
    const char *close = open ? std::strstr(open, "</b>") : nullptr;
    if (open && close) {
      int length = static_cast<int>(close - open);
      char *answer = static_cast<char *>(std::malloc(static_cast<std::size_t>(length) + 1));
      if (answer) {
        std::memcpy(answer, open, static_cast<std::size_t>(length));
        answer[length] = '\0';
        // The copy starts with "<b>", so that tag goes with every other one.
        result = replacerange(answer, length, "<", ">", "");
      }
    }
    break;   // later markers are never looked at, even when this one gave nothing
  }
}
