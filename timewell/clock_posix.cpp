// The local time is turned back into seconds with the machine's own zone rules.
#include "clock.h"

#include <ctime>

int setlocalclock(const localclock &t) {
  std::tm tm = {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  std::time_t secs = std::mktime(&tm);
  if (secs == static_cast<std::time_t>(-1)) return 0;
  timespec ts;
  ts.tv_sec = secs;
  ts.tv_nsec = static_cast<long>(t.milliseconds) * 1000000L;
  return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 1 : 0;
}
