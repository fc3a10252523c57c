// The C run-time's 64-bit clock and breakdown. The i686 build's plain time() and localtime()
// take a 32-bit time_t, so the 64-bit forms are named outright; msvcrt.dll has them from
// Windows XP on and breaks times down up to the year 3000.
#include "calendar.h"

#include <ctime>

std::int64_t clocknow() { return static_cast<std::int64_t>(_time64(nullptr)); }

bool localcalendar(std::int64_t secs, localclock *out) {
  __time64_t t = secs;
  const std::tm *tm = _localtime64(&t);
  if (!tm) return false;
  calendarfromtm(*tm, out);
  return true;
}
