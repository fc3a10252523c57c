// Setting the machine's clock from a broken-down local time. This is the one function that
// changes the machine: test builds link a recording double in its place.
#pragma once

struct localclock {
  int year;          // e.g. 2007
  int month;         // 1 to 12
  int day;           // 1 to 31
  int hour, minute, second;
  int milliseconds;  // 0 to 999
};

int setlocalclock(const localclock &t);   // 1 on success, 0 when refused
