#include "binaryio.h"
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#include <cstdio>

void setbinaryoutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
}
const char *pathseparators() { return "\\/"; }

std::vector<std::string> utf8arguments(int argc, char **argv) {
  std::vector<std::string> words(argv, argv + argc);
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return words;
  // The run-time library splits the command line by the same rules; should the two ever
  // disagree on the number of words, argv is all there is to go by.
  if (count == argc) {
    for (int i = 0; i < count; ++i) {
      int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      if (n <= 0) continue;
      std::string word(static_cast<std::size_t>(n), '\0');
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &word[0], n, nullptr, nullptr);
      word.resize(static_cast<std::size_t>(n - 1));   // without the terminator
      words[static_cast<std::size_t>(i)] = word;
    }
  }
  LocalFree(wide);
  return words;
}
