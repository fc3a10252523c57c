// A socket layer for fuzzing that never reaches the network: no socket can be opened, so an
// exchange ends at once as a failed one, whatever server text the input names.
#include "udp.h"

udpsocket udpopen() { return kNoSocket; }
int udpbind(udpsocket, std::uint16_t) { return 0; }
int udpresolve(const char *, std::uint32_t *) { return 0; }
int udpsendto(udpsocket, const void *, std::size_t, std::uint32_t, std::uint16_t) { return 0; }
int udpwait(udpsocket, int) { return 0; }
long udprecvfrom(udpsocket, void *, std::size_t, std::uint32_t *, std::uint16_t *) { return -1; }
void udpclose(udpsocket) {}
