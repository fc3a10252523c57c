// "Check" and "Set": one exchange each, plain or authenticated (nts.h), answered with the
// server's time, the local clock when the reply arrived, and how many whole seconds lie
// between them.
#include "timewell.h"

#include <cstdio>

#include "calendar.h"
#include "connected.h"
#include "nts.h"
#include "ntsload.h"
#include "sntp.h"

// "year,MM,DD,hh,mm,ss" in local time; false when the time cannot be broken down.
static bool formattime(std::int64_t secs, char *out, std::size_t size) {
  localclock t;
  if (!localcalendar(secs, &t)) return false;
  std::snprintf(out, size, "%d,%02d,%02d,%02d,%02d,%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return true;
}

void timewellresult(int ok, const sntpquery &q, saorireply &reply) {
  char server[64], local[64];
  if (!ok || !formattime(q.serversecs, server, sizeof server) ||
      !formattime(q.localsecs, local, sizeof local)) {
    reply.line("Result", "NG");
    return;
  }
  // Its size is printed without a sign (the two times show which clock was ahead). Both times
  // are 64-bit, so a server in 2104 and a local clock in 1970 are still the right distance apart.
  long long distance = static_cast<long long>(q.serversecs - q.localsecs);
  if (distance < 0) distance = -distance;
  char values[64];
  std::snprintf(values, sizeof values, "%lld", distance);
  reply.line("Result", "OK");
  reply.line("Value0", server);
  reply.line("Value1", local);
  reply.line("Value2", values);
}

bool timewelldispatch(void *instance, const std::string &command, const std::string &argument,
                      saorireply &reply) {
  int setclock;
  if (command == "Check")
    setclock = 0;
  else if (command == "Set")
    setclock = 1;
  else
    return false;

  reply.status = saoristatus::ok;
  if (!isconnected()) {
    reply.line("Result", "ERR_CONNECT");
    return true;
  }
  sntpquery q;
  // An "nts://" text asks for authenticated time; every other text is a plain SNTP server.
  const char *text = argument.c_str();
  timewellstate *state = static_cast<timewellstate *>(instance);
  int ok;
  if (ntsservertext(text)) {
    if (state && !state->nts) state->nts = ntsstatemake();
    ok = state && state->nts ? ntsstateexchange(state->nts, q, text, setclock) : 0;
  } else {
    ok = sntpexchange(q, text, setclock);
  }
  timewellresult(ok, q, reply);
  return true;
}
