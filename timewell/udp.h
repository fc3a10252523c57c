// The few datagram-socket calls the SNTP exchange needs, over Windows Sockets 1.1 or BSD
// sockets. IPv4 addresses cross this header in network byte order, ports in host order.
#pragma once
#include <cstddef>
#include <cstdint>

typedef std::intptr_t udpsocket;
const udpsocket kNoSocket = -1;

udpsocket udpopen();                                  // IPv4 datagram socket, or kNoSocket
int udpbind(udpsocket s, std::uint16_t localport);   // to the any-address; 1 on success
// A dotted IPv4 address is taken as it is; anything else is looked up by name.
int udpresolve(const char *host, std::uint32_t *addr);
int udpsendto(udpsocket s, const void *data, std::size_t n, std::uint32_t addr, std::uint16_t port);
// 1 when a datagram is waiting within the given milliseconds; 0 on time-out or error.
int udpwait(udpsocket s, int milliseconds);
// Reads one datagram of at most n bytes. Returns its length, or -1 on error; a datagram too
// large for the buffer is an error on every platform.
long udprecvfrom(udpsocket s, void *buf, std::size_t n, std::uint32_t *addr, std::uint16_t *port);
void udpclose(udpsocket s);
