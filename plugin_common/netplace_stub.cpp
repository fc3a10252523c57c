// TEMPORARY stand-in until the address rule lands.
#include "netplace.h"
netplace netplaceof(const netaddress &a) {
  if (a.family == 4 && a.bytes[0] == 127) return netplace::thismachine;
  if (a.family == 6) { static const unsigned char one[16] = {0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1}; if (!std::memcmp(a.bytes, one, 16)) return netplace::thismachine; }
  return netplace::publicnet;
}
// Loopback origins may reach anything; others only non-loopback targets.
bool netmayconnect(const netaddress &o, const netaddress &t) { return netplaceof(o) != netplace::publicnet || netplaceof(t) == netplace::publicnet; }
