// processstats on Windows: private bytes and their peak from the process's memory counters
// and the count of its kernel handles. Under Wine the handle count is always 0; it is judged on Windows only.
#include "procstats.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>

std::string processstats() {
  char text[160];
  PROCESS_MEMORY_COUNTERS_EX pmc = {};
  pmc.cb = sizeof pmc;
  DWORD handles = 0;
  bool memory = GetProcessMemoryInfo(GetCurrentProcess(),
                                     reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&pmc), sizeof pmc) != 0;
  bool counted = GetProcessHandleCount(GetCurrentProcess(), &handles) != 0;
  char mem[32] = "?", cnt[32] = "?", peak[32] = "?";
  // The commit charge: PrivateUsage, which Wine leaves 0; PagefileUsage is the same figure
  // on Windows and is filled in by Wine too.
  SIZE_T privatebytes = pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage;
  if (memory) std::snprintf(mem, sizeof mem, "%lu", static_cast<unsigned long>(privatebytes / 1024));
  if (memory) std::snprintf(peak, sizeof peak, "%lu", static_cast<unsigned long>(pmc.PeakPagefileUsage / 1024));
  if (counted) std::snprintf(cnt, sizeof cnt, "%lu", static_cast<unsigned long>(handles));
  std::snprintf(text, sizeof text, "private %s kB, handles %s, peak %s kB", mem, cnt, peak);
  return text;
}
