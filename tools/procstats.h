// The process's own resource use, as pluginhost --stats prints it: memory and open handles,
// so that a leak per request shows as growth between the first and the last request without
// outside tools.
#pragma once

#include <string>

// One line such as "private 1234 kB, handles 56" (Windows: private bytes and
// GetProcessHandleCount) or "resident 1234 kB, descriptors 5" (Linux: VmRSS and the entries
// of /proc/self/fd). A figure that cannot be read is "?".
std::string processstats();
