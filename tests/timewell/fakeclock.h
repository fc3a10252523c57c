#pragma once
#include "clock.h"

struct fakeclockstate {
  int calls = 0;
  int result = 1;   // what the next setlocalclock answers
  localclock last = {};
};
extern fakeclockstate g_fakeclock;
