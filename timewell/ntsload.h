// How the plug-in reaches its authenticated time. On Linux that half lives in a library of its
// own beside the plug-in (libtimewell-nts.so, with OpenSSL behind it), opened on the first
// "nts://" text: a plain Check then never loads OpenSSL, whose loading alone costs more than
// the whole plain exchange. On Windows, and in the tests, it is linked in (ntsload_linked.cpp).
#pragma once

struct sntpquery;
class ntsstate;

// A plug-in instance's authenticated-time state (nts.h), made on its first "nts://" text: null
// when it cannot be made (no memory, or the library beside the plug-in cannot be opened).
ntsstate *ntsstatemake();
void ntsstatefree(ntsstate *state);
// ntsexchange() on that state.
int ntsstateexchange(ntsstate *state, sntpquery &q, const char *text, int setclock);
