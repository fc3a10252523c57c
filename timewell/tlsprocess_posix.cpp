// OpenSSL on Linux: the system's shared library initialises itself on first use and cleans
// up at the end of the process.
#include "tlsprocess.h"

int tlsprocessready() { return 1; }
