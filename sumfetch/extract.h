// Finding the calculator's answer in a result page: the bold span after the calculator's
// image tag, with its tags removed.
#pragma once

// result must be null on entry. Afterwards it holds a malloc'd answer text (possibly empty)
// that the caller frees, or still null when the page has no answer or cannot be read.
void extractresult(const char *path, char *&result);
