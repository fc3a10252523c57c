// The recording stand-in for the clock-setting call, linked into the test build only.
#include "fakeclock.h"

fakeclockstate g_fakeclock;

int setlocalclock(const localclock &t) {
  ++g_fakeclock.calls;
  g_fakeclock.last = t;
  return g_fakeclock.result;
}
