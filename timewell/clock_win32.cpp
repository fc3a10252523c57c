#include "clock.h"
#include <windows.h>

int setlocalclock(const localclock &t) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  st.wMilliseconds = static_cast<WORD>(t.milliseconds);
  // The day of the week is left at 0: SetLocalTime ignores it.
  return SetLocalTime(&st) ? 1 : 0;
}
