// Host memory blocks: the blocks that carry request and answer bytes across the plug-in
// boundary. Whoever receives a block frees it. On Windows they are fixed global blocks
// (their handle is their address); POSIX hosts use the C heap.
#pragma once
#include <cstddef>

char *hostalloc(std::size_t n);   // null when the block cannot be had
void hostfree(void *block);       // null is ignored
