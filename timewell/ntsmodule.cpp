// The exports of libtimewell-nts.so, the authenticated half of the Linux plug-in, which the
// plug-in opens by path (ntsload_posix.cpp): the linked-in calls (ntsload_linked.cpp) under
// plain C names. The two libraries each carry their own C++ run-time, so nothing C++
// (exceptions, allocations freed by the other side) crosses between them.
#include "ntsload.h"
#include "pluginexport.h"

PLUGIN_EXPORT ntsstate *timewellnts_make() { return ntsstatemake(); }

PLUGIN_EXPORT void timewellnts_free(ntsstate *state) { ntsstatefree(state); }

PLUGIN_EXPORT int timewellnts_exchange(ntsstate *state, sntpquery *q, const char *text, int setclock) {
  return ntsstateexchange(state, *q, text, setclock);
}
