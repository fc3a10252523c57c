// Name lookups bounded by the request's deadline. The system's resolver has no bound of ours
// (glibc waits 5 s per server and attempt, 20 s and more with a resolver that never answers),
// so a lookup runs where it cannot hold the caller: the caller waits only until its deadline,
// and a lookup still running then is left to end on its own, in code that stays mapped after
// the plug-in is unloaded (glibc's asynchronous lookup on Linux; on Windows a thread that
// holds a reference on the plug-in's module and drops it as it ends).
#pragma once
#include <vector>

#include "netaddress.h"

// Looks up host for family 4 or 6 (a numeric address of that family is taken as it is, without
// a lookup): 1 with the addresses in *out in the resolver's order, 0 when there are none, the
// lookup failed, or the deadline came first.
int netresolve(const char *host, int family, netdeadline deadline, std::vector<netaddress> *out);

// Frees what lookups that ended after their caller gave up left behind, and gives up on the
// ones still running. Called by the plug-in's unload.
void netresolvecleanup();
