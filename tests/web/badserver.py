#!/usr/bin/env python3
"""A web server (and proxy) that misbehaves the way real ones do now and then: captive portals,
proxies that hold connections, broken or hostile servers. The plug-ins' downloads must end
whatever it does.

    badserver.py --port N --portfile FILE --log FILE [--pidfile FILE] [--interval SECONDS]
                 [--sentinel-portfile FILE --sentinel-log FILE]

Listens on 127.0.0.1 only (port 0 = any free port, written to --portfile once it listens).
Takes requests in origin form and in the absolute form that a client sends to its proxy, so
it serves as the web server behind tinyproxy, as a named proxy and as the system's proxy
alike. The first kind named anywhere in the request target chooses what it does (a plug-in
names it in its query: "Calc dripbody", a text "dripbody" to translate):

    fine          a 200 with the page below and its length: a server that behaves
    silent        reads the request, then says nothing and holds the line until the client
                  goes away
    dripbody      a 200 head and the page below at once, then one more byte of body every
                  interval, without end
    dripheaders   the status line, then one more header line every interval, without end
    endless       a 200 head without a length and the page below, then body as fast as the
                  client takes it, without end
    reset         a 200 head announcing 1 MiB, the page below and 8 KiB more, then a TCP reset
    redirectloop  302 to the same target with a counter added ("&loop=N"), every time
    redirectto    302 to the URL after "redirectto=" in the percent-decoded target: a server
                  (or whoever answers a plain-HTTP request) that sends the client elsewhere

Any other target: 404 with a short body. The page that a body begins with holds the
calculator's answer "KIND = ok" behind the marker of the search engine's result page, and
the translation "KIND ok" in the translation service's text area, so a client that keeps
what arrived before its download was cut can still answer.

Log (--log): the request line and each header as "Name: value", then an empty line, for
every request, appended and flushed before the answer starts (the format of webserver.py).

The sentinel (--sentinel-portfile): a second port on 127.0.0.1 that stands for any other
service of this machine (an FTP server, a local web service) a redirect might lead to. It
greets each connection as an FTP server does ("220 ready"), so that a client that speaks FTP
would go on, and logs "connection" and every line it receives to --sentinel-log: a test that
expects nothing to reach this machine's services expects that log empty.
"""
import argparse
import os
import re
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

from webserver import serve   # beside this file

KINDS = ("fine", "silent", "dripbody", "dripheaders", "endless", "reset", "redirectloop", "redirectto")
HOLD_LIMIT = 600     # seconds: a connection left open by a client that never comes back

log_lock = threading.Lock()


def page(kind):
    return ("<html><head><meta charset=\"UTF-8\"><title>%s</title></head><body>\n"
            "<table><tr><td><img src=/images/calc_img.gif></td><td><b>%s = ok</b></td></tr></table>\n"
            "<textarea name=\"translatedText\" readonly>%s ok</textarea>\n"
            "<!-- the rest of the body: -->\n" % (kind, kind, kind)).encode("ascii")


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.settimeout(HOLD_LIMIT)
        self.rfile = self.request.makefile("rb")

    def record(self, head):
        with log_lock:
            with open(self.server.logpath, "a", encoding="latin-1") as log:
                log.write("\n".join(head) + "\n\n")

    def read_head(self):
        head = []
        while True:
            line = self.rfile.readline(65537)
            if not line:
                return None
            line = line.decode("latin-1").rstrip("\r\n")
            if not line:
                return head
            head.append(line)

    def send(self, data):
        self.request.sendall(data)

    def handle(self):
        try:
            while True:
                head = self.read_head()
                if not head:
                    return
                self.record(head)
                if not self.answer(head[0]):
                    return
                # The answers that end go on on the same connection, unless it is to close
                # (tinyproxy asks its upstream so, and waits for the close).
                if any(h.lower().replace(" ", "") == "connection:close" for h in head[1:]):
                    return
        except (OSError, ValueError):
            return   # the client went away: that is how most of these answers end

    def hold(self):
        """Until the client closes (or HOLD_LIMIT): what a silent server does."""
        while self.request.recv(4096):
            pass

    def answer(self, requestline):
        """Answers one request; False ends the connection."""
        parts = requestline.split(" ")
        target = parts[1] if len(parts) > 1 else ""
        found = [(target.find(k), k) for k in KINDS if k in target]
        interval = self.server.interval
        if not found:
            body = b"<html><body>404 bad server: no kind named</body></html>\n"
            self.send(b"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n"
                      b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
            return True
        kind = min(found)[1]
        if kind == "fine":
            body = page(kind)
            self.send(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n%s"
                      % (len(body), body))
            return True
        if kind == "silent":
            self.hold()
            return False
        if kind == "dripbody":
            self.send(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                      + page(kind))
            while True:
                time.sleep(interval)
                self.send(b".")
        if kind == "dripheaders":
            self.send(b"HTTP/1.1 200 OK\r\n")
            n = 0
            while True:
                time.sleep(interval)
                n += 1
                self.send(b"X-Drip-%d: %d\r\n" % (n, n))
        if kind == "endless":
            self.send(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                      + page(kind))
            filler = b"endless body " * 5000
            while True:
                self.send(filler)
        if kind == "reset":
            body = page(kind)
            self.send(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1048576\r\n\r\n"
                      + body + b"x" * 8192)
            time.sleep(3)   # a reset drops what the client has not read yet: give it time to read
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.request.close()
            return False
        if kind == "redirectto":
            # A plug-in's query percent-encodes what it is given: the place is read decoded.
            decoded = urllib.parse.unquote(target)
            place = decoded[decoded.find("redirectto=") + len("redirectto="):]
            self.send(b"HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n"
                      % place.encode("latin-1"))
            return True
        # redirectloop: the same target again with a counter, so that no client can tell
        # that it has been there before
        m = re.search(r"([?&])loop=(\d+)", target)
        if m:
            nxt = target[:m.start(2)] + str(int(m.group(2)) + 1) + target[m.end(2):]
        else:
            nxt = target + ("&" if "?" in target else "?") + "loop=1"
        if nxt.startswith("/"):
            host = "127.0.0.1:%d" % self.server.server_address[1]
            nxt = "http://" + host + nxt
        self.send(b"HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n"
                  % nxt.encode("latin-1"))
        if interval:
            time.sleep(interval / 10)
        return True


class Sentinel(socketserver.StreamRequestHandler):
    def handle(self):
        def note(text):
            with log_lock:
                with open(self.server.logpath, "a", encoding="latin-1") as log:
                    log.write(text + "\n")
        note("connection")
        try:
            self.wfile.write(b"220 ready\r\n")
            for line in self.rfile:
                note(line.decode("latin-1").rstrip("\r\n"))
                self.wfile.write(b"500 nothing here\r\n")
        except OSError:
            pass


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--portfile", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--pidfile")
    ap.add_argument("--interval", type=float, default=0.5)
    ap.add_argument("--sentinel-portfile")
    ap.add_argument("--sentinel-log")
    a = ap.parse_args()
    if a.sentinel_portfile:
        sentinel = Server(("127.0.0.1", 0), Sentinel)
        sentinel.logpath = a.sentinel_log
        open(a.sentinel_log, "w").close()
        threading.Thread(target=sentinel.serve_forever, daemon=True).start()
        with open(a.sentinel_portfile + ".tmp", "w") as f:
            f.write("%d\n" % sentinel.server_address[1])
        os.replace(a.sentinel_portfile + ".tmp", a.sentinel_portfile)
    server = Server(("127.0.0.1", a.port), Handler)
    server.logpath = a.log
    server.interval = a.interval
    return serve(server, a.portfile, a.pidfile)


if __name__ == "__main__":
    sys.exit(main())
