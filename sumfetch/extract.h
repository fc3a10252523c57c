// Finding the calculator's answer in a result page: the bold span after the calculator's
// image tag, with its tags removed.
#pragma once
#include <cstdio>

// result must be null on entry. Afterwards it holds a malloc'd answer text (possibly empty)
// that the caller frees, or still null when the page has no answer or cannot be read.
void extractresult(const char *path, char *&result);

// The same from a page already open for reading (in text mode, as above); the caller closes it.
void extractresultfrom(std::FILE *page, char *&result);
