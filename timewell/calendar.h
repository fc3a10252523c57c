// The machine's clock in 64-bit seconds since 1970 UTC, and its breakdown into local calendar
// time by the machine's zone and daylight-saving rules. Both stay right past 2038-01-19
// 03:14:07 UTC on every build, the 32-bit Windows one included, whose C library otherwise
// counts time in 32 bits.
#pragma once
#include <cstdint>
#include <ctime>

#include "clock.h"

std::int64_t clocknow();

// Fills out (milliseconds 0) and returns true; false when the platform cannot break secs down.
bool localcalendar(std::int64_t secs, localclock *out);

// The fields of a C library breakdown, shared by the platform files.
inline void calendarfromtm(const std::tm &tm, localclock *out) {
  out->year = tm.tm_year + 1900;
  out->month = tm.tm_mon + 1;
  out->day = tm.tm_mday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  out->second = tm.tm_sec;
  out->milliseconds = 0;
}
