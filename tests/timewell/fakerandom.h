#pragma once
#include <cstdint>

#include "cryptorandom.h"

struct fakerandomstate {
  int calls = 0;
  bool fail = false;              // play a system without random bytes
  std::uint64_t next = 0x0123456789ABCDEFu;   // the bytes of the next call, big-endian; then + 1
  std::uint64_t last = 0;         // what the last call handed out
};
extern fakerandomstate g_fakerandom;
