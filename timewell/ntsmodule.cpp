// The exports of libtimewell-nts.so, the authenticated half of the Linux plug-in, which the
// plug-in opens by path (ntsload_posix.cpp). Plain C entry points: the two libraries each carry
// their own C++ run-time, so nothing C++ (exceptions, allocations freed by the other side)
// crosses between them.
#include <new>

#include "nts.h"
#include "pluginexport.h"

PLUGIN_EXPORT ntsstate *timewellnts_make() { return new (std::nothrow) ntsstate; }

PLUGIN_EXPORT void timewellnts_free(ntsstate *state) { delete state; }

PLUGIN_EXPORT int timewellnts_exchange(ntsstate *state, sntpquery *q, const char *text, int setclock) {
  return ntsexchange(*state, *q, text, setclock);
}
