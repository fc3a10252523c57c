// Unpredictable bytes from the system's cryptographic random source. The SNTP request carries
// eight of them so that only the server that got the request can answer it. Test builds link
// a double in place of the platform file, to play a system that has none to give.
#pragma once
#include <cstddef>

// Fills all n bytes and returns 1, or returns 0 when the system cannot give them.
int cryptorandom(void *buf, std::size_t n);
