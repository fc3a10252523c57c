#!/usr/bin/env python3
"""Writes the mixed request set of the long run for one plug-in into a folder: good requests
and bad ones (empty, garbage, truncated, embedded NUL, huge), one file each: SAORI request
texts, or the texts to consult for a dictionary plug-in."""
import os, sys

def saori(cmd, arg=None):
    r = b"EXECUTE SAORI/1.0\r\nCharset: Shift_JIS\r\nArgument0: " + cmd + b"\r\n"
    if arg is not None:
        r += b"Argument1: " + arg + b"\r\n"
    return r + b"\r\n"

def timewell(port):
    server = b"127.0.0.1:" + port.encode()
    return {
        "check": saori(b"Check", server),
        "set-empty": saori(b"Set", b""),
        "version": b"GET Version SAORI/1.0\r\n\r\n",
        "empty": b"",
        "garbage": bytes(range(256)) * 4,
        "no-arg1": saori(b"Check"),
        "nul": saori(b"Check", server) + b"\0Argument1: 10.0.0.1\r\n",
        "long-server": saori(b"Check", b"x" * 10000),
        "long-port": saori(b"Check", b"127.0.0.1:" + b"1" * 100),
        "big": b"EXECUTE SAORI/1.0\r\nX: " + b"p" * (1 << 20) + b"\r\n" + saori(b"Check", server)[19:],
    }

def sumfetch(proxy):
    return {
        "setproxy": saori(b"SetProxy", b"127.0.0.1:" + proxy.encode()),
        "calc": saori(b"Calc", b"1+1"),
        "calc-noanswer": saori(b"Calc", b"hello"),
        "calc-empty": saori(b"Calc", b""),
        "calc-sjis": saori(b"Calc", "１＋１".encode("cp932")),
        "version": b"GET Version SAORI/1.0\r\n\r\n",
        "garbage": bytes(range(256)) * 4,
        "no-arg1": saori(b"Calc"),
        "lower": saori(b"calc", b"1+1"),
        "long-proxy": saori(b"SetProxy", b"p" * 10000),
        "calc-after-long-proxy": saori(b"Calc", b"2*3"),
        "restore": saori(b"SetProxy", b"127.0.0.1:" + proxy.encode()),
    }

def lexferry():
    ja = "今日は良い天気です。".encode("cp932")
    return {
        "ja": ja,
        "en": b"Good morning, world.",
        "nul": ja + b"\0tail",
        "binary": bytes(range(1, 256)),
        "big": ja * 2000,
        "lone-lead": b"abc\x82",
    }

SETS = {"timewell": timewell, "sumfetch": sumfetch, "lexferry": lexferry}

if __name__ == "__main__":
    name, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for key, body in SETS[name](*sys.argv[3:]).items():
        with open(os.path.join(folder, key), "wb") as f:
            f.write(body)
