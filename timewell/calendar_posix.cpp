// The C library's clock and local-time breakdown; time_t has 64 bits on the Linux targets.
#include "calendar.h"

#include <ctime>

static_assert(sizeof(std::time_t) >= 8, "a 32-bit time_t ends in 2038");

std::int64_t clocknow() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool localcalendar(std::int64_t secs, localclock *out) {
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm;
  if (!localtime_r(&t, &tm)) return false;
  calendarfromtm(tm, out);
  return true;
}
