#!/usr/bin/env python3
"""Web servers that answer a HEAD request in unkind ways, for the web query's tests.

Usage: hostile_http.py ADDRESS MODE. Listens on ADDRESS port 80, prints "ready" once it
listens, serves each connection on a thread of its own until it is killed.
"""
import socket
import sys
import threading
import time

# The reply's "ver:" ends 6 bytes before byte 4096; its line runs on past it.
LONG_HEAD = b"HTTP/1.0 200 OK\r\nServer:"
LONG_PAD = b"X-Pad: " + b"p" * (4090 - len(LONG_HEAD) - len(b"X-Pad: ") - 2) + b"\r\n"
LONG_REPLY = LONG_PAD + LONG_HEAD + b"ABCDEFGHIJKLMNOP\r\n" + b"Y-Pad: " + b"q" * 4000 + b"\r\n\r\n"
assert len(LONG_PAD + LONG_HEAD) == 4090

REPLIES = {
    "normal": b"HTTP/1.0 200 OK\r\nServer: X/1.0\r\n\r\n",
    "observer": b"HTTP/1.0 200 OK\r\nX-Observer: spy\r\nServer: real/2.0\r\n\r\n",
    "four": b"ver:",
    "zero": b"HTTP/1.0 200 OK\r\n\0Server: hidden/1.0\r\n\r\n",
    "long": LONG_REPLY,
    "trickle": b"HTTP/1.0 200 OK\r\nServer: slow/1.0\r\n\r\n",
}


def read_request(conn):
    """Reads until the blank line of the request, the peer's close, or 5 seconds."""
    conn.settimeout(5)
    data = b""
    try:
        while b"\n\n" not in data:
            chunk = conn.recv(1024)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    return data


def serve(conn, mode):
    with conn:
        request = read_request(conn)
        if not request:
            return  # the probe's connection
        if mode == "silent":
            time.sleep(3600)
        elif mode == "trickle":
            for byte in REPLIES[mode]:
                time.sleep(1)
                conn.sendall(bytes([byte]))
        else:
            conn.sendall(REPLIES[mode])


def main():
    address, mode = sys.argv[1], sys.argv[2]
    if mode != "silent" and mode not in REPLIES:
        sys.exit("unknown mode " + mode)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, 80))
    listener.listen(16)
    print("ready", flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, mode), daemon=True).start()


if __name__ == "__main__":
    main()
