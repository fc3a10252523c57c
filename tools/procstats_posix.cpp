// processstats on Linux: resident memory and its peak from /proc/self/status and the open
// descriptors listed in /proc/self/fd (the descriptor that lists them is not counted).
#include "procstats.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>

std::string processstats() {
  char mem[32] = "?", cnt[32] = "?", peak[32] = "?";
  if (std::FILE *f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned long kb = 0;
      if (std::sscanf(line, "VmHWM: %lu kB", &kb) == 1) std::snprintf(peak, sizeof peak, "%lu", kb);
      if (std::sscanf(line, "VmRSS: %lu kB", &kb) == 1) std::snprintf(mem, sizeof mem, "%lu", kb);
    }
    std::fclose(f);
  }
  if (DIR *d = opendir("/proc/self/fd")) {
    long n = 0;
    while (const dirent *e = readdir(d)) {
      if (e->d_name[0] != '.') ++n;
    }
    std::snprintf(cnt, sizeof cnt, "%ld", n - 1);
    closedir(d);
  }
  char text[160];
  std::snprintf(text, sizeof text, "resident %s kB, descriptors %s, peak %s kB", mem, cnt, peak);
  return text;
}
