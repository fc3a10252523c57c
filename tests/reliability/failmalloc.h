// A C heap that fails on request, for the memory-failure runs (Linux test builds without
// sanitizers only). Linked into a test program, it takes the place of malloc and friends for
// the whole process, the plug-ins it loads included, and counts the blocks that are live.
#pragma once

extern "C" {
// From now on, the n-th allocation (1 = the next one) and every later one fail, until
// failmalloc_disarm. n = 0 disarms.
void failmalloc_arm(long n);
void failmalloc_disarm();
// Allocations attempted since the last arm (failed ones included).
long failmalloc_attempts();
// Blocks allocated and not yet freed.
long failmalloc_live();
}
