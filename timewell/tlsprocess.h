// OpenSSL's place in the process. On Linux it is the system's shared library, which belongs
// to the process and ends with it. On Windows it is a copy linked into this DLL, which must
// end when the DLL is unloaded: left to itself, OpenSSL puts its clean-up on the C run-time's
// exit list, which runs when the process ends, long after a host may have unloaded the DLL,
// and then calls into code that is no longer there.
#pragma once

// Called before every use of OpenSSL: 1 when it is ready.
int tlsprocessready();
