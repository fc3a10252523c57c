// The process's own resource use, as pluginhost --stats prints it: memory and open handles,
// so that a leak per request shows as growth between the first and the last request without
// outside tools.
#pragma once

#include <string>

// One line such as "private 1234 kB, handles 56, peak 2345 kB" (Windows: private bytes,
// GetProcessHandleCount and the peak of the commit charge) or "resident 1234 kB, descriptors
// 5, peak 2345 kB" (Linux: VmRSS, the entries of /proc/self/fd and VmHWM). The peak shows
// memory that a request took and gave back, which the figure of the moment misses. A figure
// that cannot be read is "?".
std::string processstats();
