// A socket layer for fuzzing that never reaches the network: no socket can be opened and no
// name resolves, so an exchange ends at once as a failed one, whatever server text the input
// names.
#include "udp.h"

udpsocket udpopen(int) { return kNoSocket; }
int udpbind(udpsocket, int, std::uint16_t) { return 0; }
int udpresolve4(const char *, udpaddress *, netdeadline) { return 0; }
int udpresolve6(const char *, int, udpaddress *, netdeadline) { return 0; }
int udpsendto(udpsocket, const void *, std::size_t, const udpaddress &) { return 0; }
int udpwait(udpsocket, int) { return 0; }
long udprecvfrom(udpsocket, void *, std::size_t, udpaddress *) { return -1; }
void udpclose(udpsocket) {}
