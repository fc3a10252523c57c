// The few stream-socket calls the key exchange of authenticated time needs, over Windows
// Sockets or BSD sockets, each bounded by a deadline: a server that accepts and then says
// nothing, or sends a byte now and then, cannot hold the caller past it. Peers are the
// datagram layer's addresses (udp.h), found by its look-ups.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "udp.h"

typedef std::intptr_t tcpsocket;
typedef netdeadline tcpdeadline;   // the request's one deadline (netaddress.h)

// Milliseconds left until the deadline, 0 once it has passed.
inline int tcpmillisleft(tcpdeadline deadline) { return netmillisleft(deadline); }

// A connected socket to the peer, or kNoSocket when the connection is refused, fails or is
// not made before the deadline. The socket does not block; the calls below wait for it.
tcpsocket tcpconnect(const udpaddress &to, tcpdeadline deadline);
// Sends all n bytes before the deadline: 1, or 0 on error or time-out.
int tcpsend(tcpsocket s, const void *data, std::size_t n, tcpdeadline deadline);
// Receives what is there, at most n bytes, waiting until the deadline for the first of them:
// their number, 0 when the peer has closed the stream, -1 on error or time-out.
long tcprecv(tcpsocket s, void *buf, std::size_t n, tcpdeadline deadline);
void tcpclose(tcpsocket s);
