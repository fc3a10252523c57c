#!/usr/bin/env python3
"""The servers of the connection-rule test (tests/security/netrule), all on addresses of the
test's own network namespaces:

    redirector --listen ADDR:PORT... --map FILE --docroot DIR... --log FILE
        A web server "on the web": for a request whose query (for /search, the text after
        "q=") or first path segment is a key of the map file (lines "KEY LOCATION"), a 302 to
        LOCATION; otherwise the fixture page by path and query, as the stand-in web server
        finds it (DOCROOT/PATH/QUERY or DOCROOT/PATH/index), or a 404. Every request line is
        logged with the address it came to.
    service --listen ADDR:PORT... --log FILE
        A service of this machine (or of a private network) that must never be reached from
        the web: logs every connection with the address it came to, and answers a small page.
    silentdns --listen ADDR:PORT
        A name server that never answers: reads each query and drops it.

Each writes "ready" to standard output once every socket listens.
"""
import argparse
import os
import socket
import sys
import threading


def split(endpoint):
    host, _, port = endpoint.rpartition(":")
    host = host.strip("[]")
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    return family, host, int(port)


def listen(endpoint, kind=socket.SOCK_STREAM):
    family, host, port = split(endpoint)
    s = socket.socket(family, kind)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if family == socket.AF_INET6:
        s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    s.bind((host, port))
    if kind == socket.SOCK_STREAM:
        s.listen(16)
    return s


log_lock = threading.Lock()


def log(path, line):
    with log_lock:
        with open(path, "a", encoding="latin-1") as f:
            f.write(line + "\n")


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        piece = conn.recv(4096)
        if not piece:
            break
        data += piece
    return data.decode("latin-1")


def send(conn, status, headers, body):
    head = "HTTP/1.1 %s\r\n" % status
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    head += "Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body)
    conn.sendall(head.encode("latin-1") + body)


def redirector(args, conn, local):
    head = read_head(conn)
    line = head.split("\r\n", 1)[0]
    log(args.log, "%s %s" % (local, line))
    parts = line.split(" ")
    if len(parts) < 2:
        return
    target = parts[1]
    if "://" in target:   # the absolute form a proxy sends
        target = "/" + target.split("://", 1)[1].partition("/")[2]
    path, _, query = target.partition("?")
    key = query[2:] if path == "/search" and query.startswith("q=") else path.strip("/").split("/")[0]
    locations = {}
    with open(args.map, encoding="latin-1") as f:
        for entry in f:
            k, _, v = entry.rstrip("\n").partition(" ")
            locations[k] = v
    if key in locations:
        send(conn, "302 Found", [("Location", locations[key])], b"<html>moved</html>\n")
        return
    rel = path.lstrip("/")
    if ".." in rel.split("/"):
        send(conn, "404 Not Found", [], b"not found\n")
        return
    for root in args.docroot:
        base = os.path.join(root, rel)
        for name in ([os.path.join(base, query)] if query else []) + [base, os.path.join(base, "index")]:
            if os.path.isfile(name):
                with open(name, "rb") as f:
                    send(conn, "200 OK", [("Content-Type", "text/html")], f.read())
                return
    send(conn, "404 Not Found", [], b"not found\n")


def service(args, conn, local):
    log(args.log, "connection to %s" % local)
    read_head(conn)
    send(conn, "200 OK", [("Content-Type", "text/html")], b"<html>THIS-MACHINE-ONLY</html>\n")


def serve(sock, handler, args):
    local = "%s:%d" % sock.getsockname()[:2]
    while True:
        conn, _ = sock.accept()

        def one(conn=conn):
            try:
                conn.settimeout(30)
                handler(args, conn, local)
            except OSError:
                pass
            finally:
                conn.close()

        threading.Thread(target=one, daemon=True).start()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["redirector", "service", "silentdns"])
    p.add_argument("--listen", action="append", default=[])
    p.add_argument("--map")
    p.add_argument("--docroot", action="append", default=[])
    p.add_argument("--log")
    args = p.parse_args()
    if args.mode == "silentdns":
        s = listen(args.listen[0], socket.SOCK_DGRAM)
        print("ready", flush=True)
        while True:
            data, peer = s.recvfrom(4096)
            if args.log:
                log(args.log, "query from %s:%d, %d bytes" % (peer[0], peer[1], len(data)))
    handler = redirector if args.mode == "redirector" else service
    socks = [listen(e) for e in args.listen]
    print("ready", flush=True)
    threads = [threading.Thread(target=serve, args=(s, handler, args), daemon=True) for s in socks]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


if __name__ == "__main__":
    sys.exit(main())
