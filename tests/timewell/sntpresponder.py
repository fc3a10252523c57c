#!/usr/bin/env python3
"""A scripted SNTP server for whole-program tests: one UDP port on 127.0.0.1 per kind of
reply, each answering every request the same way (the request's transmit timestamp copied
into the reply's originate timestamp, as servers do), or not at all.

    sntpresponder.py --portfile FILE [--pidfile FILE]

FILE gets one line "KIND PORT" per kind once all ports listen:

    era2038    a server with the time 2038-01-19 03:14:08 UTC (transmit seconds 61505152,
               read in the era from 2036-02-07)
    era2104    2104-02-26 09:42:23 UTC, the last second of that era (0x7FFFFFFF)
    before1970 the first second of the first era, 1968 (0x80000000): no time a clock can take
    kod        ntpd's rate-limit answer: leap 3, stratum 0, reference id RATE, the request's
               stamp as originate, receive and transmit
    client     mode 3, as if it were a client
    stratum16  stratum 16, unsynchronised by stratum
    zero       a transmit timestamp of zero
    silent     never answers
    noisy      before its reply, three datagrams of 49, 512 and 1,500 bytes reach the client
               from another port of this machine: anyone may send to local port 1024
    mac        a reply with 20 more bytes after the 48 (a key id and a MAC), as servers
               that authenticate their replies send
"""
import argparse
import os
import select
import socket
import struct
import sys

KINDS = ("era2038", "era2104", "before1970", "kod", "client", "stratum16", "zero", "silent", "noisy", "mac")


def reply(kind, request):
    stamp = request[40:48]
    li, mode, stratum, refid = 0, 4, 1, b"GPS\0"
    seconds = {"era2038": 61505152, "era2104": 0x7FFFFFFF, "before1970": 0x80000000}.get(kind, 0xE8000000)
    transmit = struct.pack(">II", seconds, 0)
    receive = transmit
    if kind == "kod":
        li, stratum, refid = 3, 0, b"RATE"
        receive = transmit = stamp
    elif kind == "client":
        mode = 3
    elif kind == "stratum16":
        stratum = 16
    elif kind == "zero":
        transmit = bytes(8)
    head = struct.pack(">BBbb", li << 6 | 4 << 3 | mode, stratum, 6, -20)
    packet = head + bytes(8) + refid + receive + stamp + receive + transmit
    if kind == "mac":
        packet += struct.pack(">I", 1) + bytes(range(16))
    return packet


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--portfile", required=True)
    ap.add_argument("--pidfile")
    a = ap.parse_args()
    noise = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    noise.bind(("127.0.0.1", 0))
    socks = {}
    for kind in KINDS:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        socks[s] = kind
    if a.pidfile:
        with open(a.pidfile, "w") as f:
            f.write("%d\n" % os.getpid())
    with open(a.portfile + ".tmp", "w") as f:
        for s, kind in socks.items():
            f.write("%s %d\n" % (kind, s.getsockname()[1]))
    os.replace(a.portfile + ".tmp", a.portfile)
    while True:
        ready, _, _ = select.select(list(socks), [], [])
        for s in ready:
            data, peer = s.recvfrom(512)
            if socks[s] == "noisy":
                for size in (49, 512, 1500):
                    noise.sendto(b"\x1c" + bytes(size - 1), peer)
            if socks[s] != "silent" and len(data) >= 48:
                s.sendto(reply(socks[s], data), peer)


if __name__ == "__main__":
    sys.exit(main())
