// The authenticated time linked into the plug-in itself (Windows, tests, fuzz targets).
#include <new>

#include "nts.h"
#include "ntsload.h"

ntsstate *ntsstatemake() { return new (std::nothrow) ntsstate; }

void ntsstatefree(ntsstate *state) { delete state; }

int ntsstateexchange(ntsstate *state, sntpquery &q, const char *text, int setclock) {
  return ntsexchange(*state, q, text, setclock);
}
