#!/usr/bin/env python3
"""Misbehaving peers of authenticated time for whole-program tests: key-exchange servers that
break the protocol one way each (TLS from Python's ssl module, with the tests' certificates
made by tests/timewell/ntscerts), and UDP relays that sit between the plug-in and a real
chronyd and tamper with its authenticated replies.

    ntsservers.py --certs DIR --portfile FILE [--pidfile FILE] [--relay KIND=PORT ...]

FILE gets one line "KIND PORT" per kind once all ports listen. Key-exchange kinds (TCP on
127.0.0.1; the records, where any, are those of a server that agrees):

    agree      a server that agrees, naming 127.0.0.1:9 as its NTP server (nothing answers
               there): the key exchange succeeds, the NTP exchange waits its 3 s
    untrusted  a certificate for the right names from a root nobody trusts
    wrongname  a certificate from the trusted root for another name
    expired    a certificate from the trusted root, expired in 2020
    noalpn     TLS 1.3 without the ALPN protocol
    tls12      TLS 1.2 only
    error      an Error record
    warning    a Warning record
    nocookie   agreement, but no cookie
    critical   an unknown record with the critical bit set
    stall      accepts the TCP connection and says nothing (no TLS)
    drip       the handshake, then a record one byte every 0.3 s, without end
    endless    the handshake, then records as fast as they go, without end
    oversized  the handshake, then a record of 2,000 bytes
    closed     a port on which nothing listens

Relay kinds (--relay KIND=PORT: UDP on 127.0.0.2:PORT, forwarding to chronyd on
127.0.0.1:PORT, whose key exchange names 127.0.0.2 as its NTP server):

    pass       the reply unchanged
    flip       one byte of the reply's authenticator flipped
    strip      the reply without its authenticator
    uid        one byte of the reply's Unique Identifier changed
    replay     no forwarding: each request answered with the last good reply that the pass
               relay forwarded, its originate stamp set to the new request's (as an attacker
               who recorded it would)
    nak        no forwarding: a kiss-o'-death "NTSN" with the request's Unique Identifier
"""
import argparse
import os
import select
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time

KE_KINDS = ("agree", "untrusted", "wrongname", "expired", "noalpn", "tls12", "error", "warning", "nocookie",
            "critical", "stall", "drip", "endless", "oversized", "closed")


def record(rtype, body=b"", critical=True):
    return struct.pack(">HH", (0x8000 if critical else 0) | rtype, len(body)) + body


AGREE = record(1, b"\0\0") + record(4, b"\0\x0f")
COOKIE = record(5, bytes(range(64)), critical=False)
END = record(0)
GOOD = AGREE + COOKIE + END

RESPONSES = {
    "agree": AGREE + COOKIE + record(6, b"127.0.0.1") + record(7, b"\0\x09") + END,
    "error": record(1, b"\0\0") + record(2, b"\0\x01") + END,
    "warning": AGREE + record(3, b"\0\0") + COOKIE + END,
    "nocookie": AGREE + END,
    "critical": AGREE + record(0x3ABC, b"\0\0\0\0") + COOKIE + END,
    "oversized": AGREE + record(0x3ABD, bytes(2000), critical=False) + COOKIE + END,
}


def ke_handler(kind, context):
    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            sock = self.request
            sock.settimeout(20)
            if kind == "stall":
                try:
                    while sock.recv(4096):
                        pass
                except OSError:
                    pass
                return
            try:
                tls = context.wrap_socket(sock, server_side=True)
                tls.recv(4096)   # the client's request
                if kind == "drip":
                    for b in record(0x3ABE, bytes(1000), critical=False):
                        tls.sendall(bytes([b]))
                        time.sleep(0.3)
                elif kind == "endless":
                    chunk = record(0x3ABE, bytes(1000), critical=False) * 16
                    while True:
                        tls.sendall(chunk)
                else:
                    tls.sendall(RESPONSES.get(kind, GOOD))
                    time.sleep(1)
            except OSError:
                pass   # the client gave up: that is what these servers are for
    return Handler


def ke_context(kind, certs):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if kind == "tls12":
        ctx.maximum_version = ssl.TLSVersion.TLSv1_2
    else:
        ctx.minimum_version = ssl.TLSVersion.TLSv1_3
    name = {"untrusted": "other", "wrongname": "wrongname", "expired": "expired"}.get(kind, "server")
    ctx.load_cert_chain(os.path.join(certs, name + ".pem"), os.path.join(certs, name + ".key"))
    if kind != "noalpn":
        ctx.set_alpn_protocols(["ntske/1"])
    return ctx


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def fields(packet):
    """(type, start, length) of each extension field after the 48-byte header."""
    out, at = [], 48
    while at + 4 <= len(packet):
        ftype, flen = struct.unpack(">HH", packet[at:at + 4])
        if flen < 4 or at + flen > len(packet):
            break
        out.append((ftype, at, flen))
        at += flen
    return out


def tamper(kind, reply):
    r = bytearray(reply)
    for ftype, at, flen in fields(reply):
        if ftype == 0x0404 and kind == "flip":
            nonce_len = struct.unpack(">H", reply[at + 4:at + 6])[0]
            r[at + 8 + (nonce_len + 3) // 4 * 4] ^= 0x01   # the first byte of the tag
        elif ftype == 0x0404 and kind == "strip":
            return bytes(r[:at])
        elif ftype == 0x0104 and kind == "uid":
            r[at + 4] ^= 0x80
    return bytes(r)


def nak(request):
    uid = b"".join(request[at:at + flen] for ftype, at, flen in fields(request) if ftype == 0x0104)
    head = struct.pack(">BBbb", 3 << 6 | 4 << 3 | 4, 0, 6, -20) + bytes(8) + b"NTSN"
    return head + bytes(8) + request[40:48] + bytes(16) + uid


def relay(relays):
    """relays: {listening socket: (kind, upstream socket, upstream address)}"""
    clients, stored = {}, {}
    upstreams = {v[1]: s for s, v in relays.items()}
    while True:
        ready, _, _ = select.select(list(relays) + list(upstreams), [], [])
        for s in ready:
            if s in relays:
                kind, up, upaddr = relays[s]
                data, peer = s.recvfrom(65536)
                if len(data) < 48:
                    continue
                clients[s] = (peer, data)
                if kind == "nak":
                    s.sendto(nak(data), peer)
                elif kind == "replay":
                    if "pass" in stored:
                        old = stored["pass"]
                        s.sendto(old[:24] + data[40:48] + old[32:], peer)
                else:
                    up.sendto(data, upaddr)
            else:
                listener = upstreams[s]
                kind = relays[listener][0]
                data, _ = s.recvfrom(65536)
                if listener not in clients:
                    continue
                peer, _ = clients[listener]
                if kind == "pass":
                    stored["pass"] = data
                s_out = tamper(kind, data) if kind in ("flip", "strip", "uid") else data
                listener.sendto(s_out, peer)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--certs", required=True)
    ap.add_argument("--portfile", required=True)
    ap.add_argument("--pidfile")
    ap.add_argument("--relay", action="append", default=[])
    a = ap.parse_args()
    ports = {}
    for kind in KE_KINDS:
        if kind == "closed":
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            ports[kind] = s.getsockname()[1]
            s.close()
            continue
        server = Server(("127.0.0.1", 0), ke_handler(kind, ke_context(kind, a.certs)))
        ports[kind] = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
    relays = {}
    for spec in a.relay:
        kind, port = spec.split("=")
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.2", int(port)))
        up = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        up.bind(("127.0.0.1", 0))
        relays[s] = (kind, up, ("127.0.0.1", int(port)))
    if a.pidfile:
        with open(a.pidfile, "w") as f:
            f.write("%d\n" % os.getpid())
    with open(a.portfile + ".tmp", "w") as f:
        for kind, port in ports.items():
            f.write("%s %d\n" % (kind, port))
    os.replace(a.portfile + ".tmp", a.portfile)
    if relays:
        relay(relays)
    else:
        threading.Event().wait()


if __name__ == "__main__":
    sys.exit(main())
