#!/usr/bin/python3
"""A whole NTS server of the tests' own, key exchange and NTP in one process, for the cases
that need to see or steer what the client does: it counts key exchanges, logs each NTP
request, and drops, refuses or bends answers as told. It is a server in its own right: its
cookies carry the keys sealed under a key of its own, it checks each request's
authenticator (an empty sealed text, checked with an S2V written here over the cryptography
package's CMAC, RFC 5297: an implementation independent of the client's) and seals its
replies with AES-SIV. Debian's python3 (python3-openssl for the TLS exporter,
python3-cryptography for AES-SIV and CMAC).

    ntspeer.py --certs DIR --dir OUT [options]
    ntspeer.py --dir OUT --count ADDR:PORT      (only the counting port)

OUT/port gets the key-exchange port (TCP) once everything listens; the NTP server listens on
UDP at the same address and port, named by a Port record. OUT/log gets one line per event:

    ke N                 key-exchange connection N accepted
    ke N done close_notify=yes|no
                         its response sent; whether the client then sent close_notify
    ntp N placeholders=P cookie=HASH auth=good|bad|nocookie
                         NTP request N (counted from 1 over the whole run)
    udp N                a datagram reached the --count port
    dns N                a query reached the silent resolver

Options:
  --bind ADDR        listen there (default 127.0.0.1)
  --cert NAME        the certificate DIR/NAME.pem and its key (default server)
  --ntpbind ADDR     NTP on ADDR instead (same port): e.g. ::1 behind a Server record "[::1]"
  --ke KIND          normal (default); big: a 60 KiB non-critical unknown record before the
                     real records; refuse: an Error record; flood: TLS session tickets
                     without end after the handshake (Python's ssl, its num_tickets), never
                     a response
  --forward PORT     no server of its own: each key-exchange connection is passed to
                     127.0.0.1:PORT (a real server) and counted
  --server TEXT      a Server record with TEXT
  --ntpport N        the Port record names N instead of the server's own port
  --drop LIST        NTP requests (numbers, comma-separated) answered with nothing
  --nak LIST         ... answered with a kiss-o'-death NTSN only
  --nak-first LIST   ... answered with an NTSN and then the valid reply
  --trailer          every reply carries unauthenticated fields after its authenticator
  --emptyseal        replies seal an empty text (they bring no new cookie)
  --delay SECONDS    each valid reply sent that much later (clients then wait side by side)
  --rotate N         after request N the server's own key changes, as when a server restarts
                     with a new key: the cookies given before no longer open (answered NTSN)
  --count ADDR:PORT  a UDP port that only counts what reaches it
  --dns              a "resolver" on 127.0.0.1:53 (UDP) that reads and never answers
"""
import argparse
import hashlib
import os
import socket
import ssl
import struct
import sys
import threading
import time

from cryptography.hazmat.primitives import cmac
from cryptography.hazmat.primitives.ciphers import algorithms
from cryptography.hazmat.primitives.ciphers.aead import AESSIV
from OpenSSL import SSL

EXPORTER = b"EXPORTER-network-time-security"
ALPN = b"ntske/1"
NTP_EPOCH = 2208988800


def record(rtype, body=b"", critical=True):
    return struct.pack(">HH", (0x8000 if critical else 0) | rtype, len(body)) + body


def field(ftype, body):
    body += bytes(-len(body) % 4)
    return struct.pack(">HH", ftype, 4 + len(body)) + body


# RFC 5297's S2V over AES-CMAC: the tag of an empty text, which OpenSSL 3.0's AES-SIV cannot make.
def _cmac(key, data):
    c = cmac.CMAC(algorithms.AES(key))
    c.update(data)
    return c.finalize()


def _dbl(block):
    v = int.from_bytes(block, "big") << 1
    if v >> 128:
        v = (v & ((1 << 128) - 1)) ^ 0x87
    return v.to_bytes(16, "big")


def _xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def s2v(key, ad, plain):
    k1 = key[:len(key) // 2]
    d = _cmac(k1, bytes(16))
    for item in ad:
        d = _xor(_dbl(d), _cmac(k1, item))
    if len(plain) >= 16:
        t = plain[:-16] + _xor(plain[-16:], d)
    else:
        t = _xor(_dbl(d), plain + b"\x80" + bytes(15 - len(plain)))
    return _cmac(k1, t)


def _selfcheck():
    # S2V against cryptography's AES-SIV (whose output opens with the tag) for texts it can seal.
    key = bytes(range(32))
    for plain in (b"x", bytes(15), bytes(16), bytes(100)):
        ad = [b"header", b"nonce-0123456789"]
        assert AESSIV(key).encrypt(plain, ad)[:16] == s2v(key, ad, plain), "S2V disagrees with AES-SIV"
    # RFC 5297 A.1 (deterministic, one header): the tag.
    k = bytes.fromhex("fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff")
    ad = bytes.fromhex("101112131415161718191a1b1c1d1e1f2021222324252627")
    p = bytes.fromhex("112233445566778899aabbccddee")
    assert s2v(k, [ad], p) == bytes.fromhex("85632d07c6e8f37f950acd320a2ecc93")


class Log:
    def __init__(self, path):
        self.f = open(path, "a", buffering=1)
        self.lock = threading.Lock()

    def __call__(self, text):
        with self.lock:
            self.f.write(text + "\n")


class Peer:
    def __init__(self, a, log):
        self.a, self.log = a, log
        self.master = os.urandom(32)   # seals the cookies
        self.kes = 0
        self.requests = 0
        self.lock = threading.Lock()
        self.drop = set(a.drop)
        self.nak = set(a.nak)
        self.nakfirst = set(a.nak_first)

    # Cookies: nonce, then the two keys sealed under the server's own key.
    def cookie(self, c2s, s2c):
        nonce = os.urandom(16)
        return nonce + AESSIV(self.master).encrypt(c2s + s2c, [nonce])

    def opencookie(self, c):
        try:
            keys = AESSIV(self.master).decrypt(c[16:], [c[:16]])
        except Exception:
            return None
        return keys[:32], keys[32:]

    # ---- key exchange ----
    def response(self, c2s, s2c, port):
        out = record(1, b"\0\0") + record(4, b"\0\x0f")
        if self.a.ke == "big":
            out = record(0x3ABF, bytes(60 * 1024), critical=False) + out
        elif self.a.ke == "refuse":
            return record(1, b"\0\0") + record(2, b"\0\x01") + record(0)
        for _ in range(8):
            out += record(5, self.cookie(c2s, s2c), critical=False)
        if self.a.server:
            out += record(6, self.a.server.encode())
        out += record(7, struct.pack(">H", self.a.ntpport or port))
        return out + record(0)

    def ke(self, sock, n, port):
        ctx = SSL.Context(SSL.TLS_SERVER_METHOD)
        ctx.set_min_proto_version(SSL.TLS1_3_VERSION)
        ctx.use_certificate_chain_file(os.path.join(self.a.certs, self.a.cert + ".pem"))
        ctx.use_privatekey_file(os.path.join(self.a.certs, self.a.cert + ".key"))
        ctx.set_alpn_select_callback(lambda conn, offered: ALPN if ALPN in offered else SSL.NO_OVERLAPPING_PROTOCOLS)
        conn = SSL.Connection(ctx, sock)
        conn.set_accept_state()
        try:
            conn.do_handshake()
            request = b""
            while not request.endswith(b"\x80\x00\x00\x00"):
                request += conn.recv(4096)
            c2s = conn.export_keying_material(EXPORTER, 32, b"\0\0\0\x0f\0")
            s2c = conn.export_keying_material(EXPORTER, 32, b"\0\0\0\x0f\x01")
            conn.sendall(self.response(c2s, s2c, port))
            # What the client does next: close_notify (ZeroReturnError) or just a closed socket.
            notified = "no"
            try:
                while conn.recv(4096):
                    pass
            except SSL.ZeroReturnError:
                notified = "yes"
            except (SSL.Error, OSError) as e:
                notified = "no (%r)" % e
            self.log("ke %d done close_notify=%s" % (n, notified))
        except (SSL.Error, OSError) as e:
            self.log("ke %d failed %r" % (n, e))
        finally:
            sock.close()

    def flood(self, sock, n):
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_3
        ctx.load_cert_chain(os.path.join(self.a.certs, self.a.cert + ".pem"),
                            os.path.join(self.a.certs, self.a.cert + ".key"))
        ctx.set_alpn_protocols(["ntske/1"])
        ctx.num_tickets = 1 << 30   # sent one after another once the handshake is done
        try:
            ctx.wrap_socket(sock, server_side=True)
        except OSError as e:
            self.log("ke %d flood ended %s" % (n, str(e)[:80]))
        finally:
            sock.close()

    def forward(self, sock, n):
        up = socket.create_connection(("127.0.0.1", self.a.forward))

        def pipe(src, dst):
            try:
                while True:
                    data = src.recv(65536)
                    if not data:
                        break
                    dst.sendall(data)
                dst.shutdown(socket.SHUT_WR)
            except OSError:
                pass
        t = threading.Thread(target=pipe, args=(up, sock), daemon=True)
        t.start()
        pipe(sock, up)
        t.join(20)
        sock.close()
        up.close()

    def keserver(self, listener, port):
        while True:
            sock, _ = listener.accept()
            with self.lock:
                self.kes += 1
                n = self.kes
            self.log("ke %d" % n)
            # Blocking, as pyOpenSSL needs, but never for ever.
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVTIMEO, struct.pack("ll", 20, 0))
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO, struct.pack("ll", 20, 0))
            if self.a.forward:
                target = self.forward
            elif self.a.ke == "flood":
                target = self.flood
            else:
                target = lambda s, n: self.ke(s, n, port)   # noqa: E731
            threading.Thread(target=target, args=(sock, n), daemon=True).start()

    # ---- NTP ----
    def ntp(self, s):
        while True:
            data, peer = s.recvfrom(65536)
            if len(data) < 48:
                continue
            self.requests += 1
            n = self.requests
            fields, at = [], 48
            while at + 4 <= len(data):
                ftype, flen = struct.unpack(">HH", data[at:at + 4])
                if flen < 4 or at + flen > len(data):
                    break
                fields.append((ftype, at, data[at + 4:at + flen]))
                at += flen
            uid = [body for ftype, _, body in fields if ftype == 0x0104]
            cookies = [body for ftype, _, body in fields if ftype == 0x0204]
            placeholders = sum(1 for ftype, _, _ in fields if ftype == 0x0304)
            auths = [(at, body) for ftype, at, body in fields if ftype == 0x0404]
            keys = self.opencookie(cookies[0]) if len(cookies) == 1 else None
            verdict = "nocookie"
            if keys and auths:
                verdict = "bad"
                at, body = auths[0]
                nlen, clen = struct.unpack(">HH", body[:4])
                nonce = body[4:4 + nlen]
                sealed = body[4 + (nlen + 3) // 4 * 4:][:clen]
                if clen == 16 and sealed == s2v(keys[0], [data[:at], nonce], b""):
                    verdict = "good"
            self.log("ntp %d placeholders=%d cookie=%s auth=%s" % (
                n, placeholders, hashlib.sha256(cookies[0]).hexdigest()[:16] if cookies else "-", verdict))
            if n in self.drop or len(uid) != 1:
                continue
            uidfield = field(0x0104, uid[0])
            if verdict != "good" or n in self.nak or n in self.nakfirst:
                head = struct.pack(">BBbb", 3 << 6 | 4 << 3 | 4, 0, 6, -20) + bytes(8) + b"NTSN"
                s.sendto(head + bytes(8) + data[40:48] + bytes(16) + uidfield, peer)
                if verdict != "good" or n in self.nak:
                    continue
            reply = self.reply(data, uidfield, placeholders, keys)
            if n == self.a.rotate:
                self.master = os.urandom(32)
            if self.a.delay:
                threading.Timer(self.a.delay, s.sendto, args=(reply, peer)).start()
            else:
                s.sendto(reply, peer)

    def reply(self, request, uidfield, placeholders, keys):
        now = time.time() + NTP_EPOCH
        stamp = struct.pack(">II", int(now), int((now % 1) * (1 << 32)))
        head = struct.pack(">BBbbII", 0 << 6 | 4 << 3 | 4, 2, 6, -20, 0, 1 << 10) + b"\x7f\0\0\1"
        head += stamp + request[40:48] + stamp + stamp
        ad = head + uidfield
        nonce = os.urandom(16)
        if self.a.emptyseal:
            sealed = s2v(keys[1], [ad, nonce], b"")   # the tag is the whole of it
        else:
            plain = b"".join(field(0x0204, self.cookie(*keys)) for _ in range(1 + placeholders))
            sealed = AESSIV(keys[1]).encrypt(plain, [ad, nonce])
        auth = field(0x0404, struct.pack(">HH", len(nonce), len(sealed)) + nonce + sealed)
        out = ad + auth
        if self.a.trailer:
            # Outside the authenticator's cover: another Unique Identifier and a cookie that
            # no one sealed; a client must discard them, not the reply.
            out += field(0x0104, os.urandom(32)) + field(0x0204, os.urandom(96))
        return out


def counter(s, log):
    n = 0
    while True:
        s.recvfrom(65536)
        n += 1
        log("udp %d" % n)


def silentdns(s, log):
    n = 0
    while True:
        s.recvfrom(65536)
        n += 1
        log("dns %d" % n)


def numbers(text):
    return [int(x) for x in text.split(",") if x]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--certs")
    ap.add_argument("--dir", required=True)
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--cert", default="server")
    ap.add_argument("--ke", default="normal", choices=("normal", "big", "refuse", "flood"))
    ap.add_argument("--forward", type=int)
    ap.add_argument("--server")
    ap.add_argument("--ntpport", type=int)
    ap.add_argument("--drop", type=numbers, default=[])
    ap.add_argument("--nak", type=numbers, default=[])
    ap.add_argument("--nak-first", type=numbers, default=[])
    ap.add_argument("--trailer", action="store_true")
    ap.add_argument("--emptyseal", action="store_true")
    ap.add_argument("--delay", type=float, default=0)
    ap.add_argument("--rotate", type=int, default=0)
    ap.add_argument("--ntpbind")
    ap.add_argument("--count")
    ap.add_argument("--dns", action="store_true")
    a = ap.parse_args()
    _selfcheck()
    log = Log(os.path.join(a.dir, "log"))
    peer = Peer(a, log)
    family = socket.AF_INET6 if ":" in a.bind else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # One port for both: TCP for the key exchange, UDP for NTP.
    for _ in range(50 if a.certs else 0):
        listener.bind((a.bind, 0))
        port = listener.getsockname()[1]
        ntpbind = a.ntpbind or a.bind
        udp = socket.socket(socket.AF_INET6 if ":" in ntpbind else socket.AF_INET, socket.SOCK_DGRAM)
        try:
            udp.bind((ntpbind, port))
            break
        except OSError:
            udp.close()
            listener.close()
            listener = socket.socket(family, socket.SOCK_STREAM)
    if a.certs:
        listener.listen(16)
        threading.Thread(target=peer.keserver, args=(listener, port), daemon=True).start()
        threading.Thread(target=peer.ntp, args=(udp,), daemon=True).start()
    else:
        port = 0
    if a.count:
        host, cport = a.count.rsplit(":", 1)
        c = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        c.bind((host, int(cport)))
        threading.Thread(target=counter, args=(c, log), daemon=True).start()
    if a.dns:
        d = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        d.bind(("127.0.0.1", 53))
        threading.Thread(target=silentdns, args=(d, log), daemon=True).start()
    with open(os.path.join(a.dir, "port.tmp"), "w") as f:
        f.write("%d\n" % port)
    os.replace(os.path.join(a.dir, "port.tmp"), os.path.join(a.dir, "port"))
    threading.Event().wait()


if __name__ == "__main__":
    sys.exit(main())
