#!/usr/bin/env python3
"""The stand-in web server of the tests: serves fixture pages by path, records every request,
and has a few generated answers that real servers give now and then.

    webserver.py --docroot DIR [--docroot DIR...] --port N --portfile FILE --log FILE
                 [--pidfile FILE]

Listens on 127.0.0.1 only (port 0 = any free port; the port taken is written to --portfile
once the socket listens). Speaks HTTP/1.1 with keep-alive and accepts both the origin form
("GET /search?q=1 HTTP/1.1") and the absolute form that proxies send
("GET http://host:80/search?q=1 HTTP/1.1"); the scheme and host are dropped before lookup.

Lookup of a path P with query Q (both raw, nothing is percent-decoded), in each docroot in
order, first hit wins:
    DOCROOT/P          when it is a file;
    DOCROOT/P/Q        when DOCROOT/P is a folder and Q names a file in it;
    DOCROOT/P/index    when DOCROOT/P is a folder holding that file.
So "/search?q=1%2B1" is served from "search/q=1%2B1", and any other query from
"search/index". Paths with a ".." segment, and nothing found: 404 with a small HTML body.

Generated answers (no docroot needed):
    /_size/N     200 with a body of N bytes, byte i being i % 251 (N may end in K, M or G)
    /_break/N    200 announcing 2N bytes, sending the first N of that body, then closing
    /_404        404 with the body "<html><body>404 stand-in: not found</body></html>\n"
    /_empty      200 with an empty body (Content-Length: 0)

Log (--log): for every request, the request line as received, each header as "Name: value"
in the order received (names as sent, values unfolded), then an empty line; appended and
flushed before the answer is sent.
"""
import argparse
import os
import socket
import socketserver
import sys
import threading
from http.server import BaseHTTPRequestHandler
from urllib.parse import urlsplit

PERIOD = 251
BLOCK = bytes(i % PERIOD for i in range(PERIOD)) * 4096   # about 1 MB, whole periods
NOT_FOUND = b"<html><body>404 stand-in: not found</body></html>\n"

log_lock = threading.Lock()


def size_of(text):
    scale = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}.get(text[-1:].upper(), 1)
    digits = text[:-1] if scale != 1 else text
    if not digits.isdigit():
        return None
    return int(digits) * scale


def pattern(offset, n):
    """n bytes of the generated body starting at offset, as an iterator of blocks."""
    start = offset % PERIOD
    while n > 0:
        piece = BLOCK[start:start + n] if start + n <= len(BLOCK) else BLOCK[start:]
        yield piece
        n -= len(piece)
        start = 0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "standin/1"
    sys_version = ""

    def log_message(self, *args):   # the request log below replaces the default one
        pass

    def record(self):
        lines = [self.raw_requestline.decode("latin-1").rstrip("\r\n")]
        lines += ["%s: %s" % (name, value.rstrip("\r\n")) for name, value in self.headers.raw_items()]
        with log_lock:
            with open(self.server.logpath, "a", encoding="latin-1") as log:
                log.write("\n".join(lines) + "\n\n")

    def answer(self, status, body, length=None, close=False):
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body) if length is None else length))
        if close:
            self.send_header("Connection", "close")
        self.end_headers()
        return body

    def find(self, path, query):
        parts = [p for p in path.split("/") if p]
        if any(p == ".." for p in parts):
            return None
        for root in self.server.docroots:
            base = os.path.join(root, *parts)
            if os.path.isfile(base):
                return base
            if os.path.isdir(base):
                if query and "/" not in query and os.path.isfile(os.path.join(base, query)):
                    return os.path.join(base, query)
                if os.path.isfile(os.path.join(base, "index")):
                    return os.path.join(base, "index")
        return None

    def do_GET(self):
        self.record()
        target = urlsplit(self.path)
        path, query = target.path or "/", target.query
        if path.startswith("/_size/") and size_of(path[7:]) is not None:
            n = size_of(path[7:])
            self.answer(200, b"", length=n)
            for piece in pattern(0, n):
                self.wfile.write(piece)
            return
        if path.startswith("/_break/") and size_of(path[8:]) is not None:
            n = size_of(path[8:])
            self.answer(200, b"", length=2 * n, close=True)
            for piece in pattern(0, n):
                self.wfile.write(piece)
            self.wfile.flush()
            self.close_connection = True
            try:   # a hard close: the client must see the body end early
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        if path == "/_404":
            self.wfile.write(self.answer(404, NOT_FOUND))
            return
        if path == "/_empty":
            self.answer(200, b"")
            return
        found = self.find(path, query)
        if not found:
            self.wfile.write(self.answer(404, NOT_FOUND))
            return
        with open(found, "rb") as f:
            body = f.read()
        self.wfile.write(self.answer(200, body))

    do_POST = do_GET


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--docroot", action="append", default=[])
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--portfile", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--pidfile")
    a = ap.parse_args()
    server = Server(("127.0.0.1", a.port), Handler)
    server.docroots = [os.path.abspath(d) for d in a.docroot]
    server.logpath = a.log
    return serve(server, a.portfile, a.pidfile)


def serve(server, portfile, pidfile):
    """Writes the pid file and the port file of a listening server, then serves until ended
    (the test servers beside this one start the same way)."""
    if pidfile:
        with open(pidfile, "w") as f:
            f.write("%d\n" % os.getpid())
    # Written last and atomically: a reader that sees the port can connect at once.
    with open(portfile + ".tmp", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.replace(portfile + ".tmp", portfile)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
