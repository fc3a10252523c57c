// "Check" and "Set": one exchange each, answered with the server's time, the local clock
// when the reply arrived, and how many whole seconds lie between them.
#include "timewell.h"

#include <cstdio>
#include <ctime>

#include "connected.h"
#include "sntp.h"

// "year,MM,DD,hh,mm,ss" in local time; false when the time cannot be broken down.
static bool formattime(std::int32_t secs, char *out, std::size_t size) {
  std::time_t t = secs;
  const std::tm *tm = std::localtime(&t);
  if (!tm) return false;
  std::snprintf(out, size, "%d,%02d,%02d,%02d,%02d,%02d", tm->tm_year + 1900, tm->tm_mon + 1,
                tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
  return true;
}

std::string timewellresult(int ok, const sntpquery &q) {
  char server[64], local[64];
  if (!ok || !formattime(q.serversecs, server, sizeof server) ||
      !formattime(q.localsecs, local, sizeof local))
    return "Result: NG\r\n";
  // The distance is taken on the 32-bit scale the times live on; its size is printed
  // without a sign (the two times show which clock was ahead).
  std::int32_t d = static_cast<std::int32_t>(static_cast<std::uint32_t>(q.serversecs) -
                                             static_cast<std::uint32_t>(q.localsecs));
  long long distance = d < 0 ? -static_cast<long long>(d) : d;
  char values[64];
  std::snprintf(values, sizeof values, "%lld", distance);
  return std::string("Result: OK\r\nValue0: ") + server + "\r\nValue1: " + local +
         "\r\nValue2: " + values + "\r\n";
}

bool timewelldispatch(void *, const std::string &command, const std::string &argument,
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
    reply.lines = "Result: ERR_CONNECT\r\n";
    return true;
  }
  sntpquery q;
  int ok = sntpexchange(q, argument.c_str(), setclock);
  reply.lines = timewellresult(ok, q);
  return true;
}
