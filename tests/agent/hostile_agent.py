#!/usr/bin/env python3
"""A hostile host's agent, for the window's tests: writes one of three streams to standard
output, then stays (as a link that is still up) until it is killed or a minute has passed.

  hostile_agent.py junk MB             a list line with a huge unknown member ("junk":[0,0,...])
  hostile_agent.py flood ROWS MARKER   changes adding 100,000 new rows a second, ROWS in all
  hostile_agent.py list ROWS MARKER    one list line of ROWS rows (plus the listener on 4321)

MARKER is a file made once everything is written.
"""
import sys
import time

out = sys.stdout.buffer
HEAD = b'{"version":1,"type":"list","time_ms":1,'
GOOD = (b'{"protocol":"TCP","family":4,"local":"10.9.9.9","local_port":4321,"remote":"0.0.0.0",'
        b'"remote_port":0,"state":2,"remote_text":"*:*","local_text":"10.9.9.9:4321"}')
ROW = ('{"protocol":"TCP","family":4,"local":"10.%d.%d.%d","local_port":%d,"remote":"0.0.0.0",'
       '"remote_port":0,"state":2,"remote_text":"*:*","local_text":"10.%d.%d.%d:%d"}')


def rows(first, count):
    # Listeners on distinct ends (no name lookups), ports from 1000 on.
    parts = []
    for i in range(first, first + count):
        a, b, c, p = (i >> 16) & 255, (i >> 8) & 255, i & 255, 1000 + (i >> 24)
        parts.append(ROW % (a, b, c, p, a, b, c, p))
    return ",".join(parts).encode()


def mark(path):
    with open(path, "w"):
        pass


mode = sys.argv[1]
if mode == "junk":
    out.write(HEAD + b'"junk":[')
    piece = b"0," * 500000  # 1 MB
    for _ in range(int(sys.argv[2])):
        out.write(piece)
    out.write(b'0],"rows":[' + GOOD + b"]}\n")
elif mode == "flood":
    total, marker = int(sys.argv[2]), sys.argv[3]
    out.write(HEAD + b'"rows":[' + GOOD + b"]}\n")
    out.flush()
    start = time.monotonic()
    sent = 0
    while sent < total:
        out.write(b'{"version":1,"type":"changes","time_ms":%d,"appeared":[' % (sent + 2) +
                  rows(sent, 10000) + b'],"changed":[],"went":[]}\n')
        out.flush()
        sent += 10000
        delay = start + sent / 100000 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    mark(marker)
elif mode == "list":
    total, marker = int(sys.argv[2]), sys.argv[3]
    out.write(HEAD + b'"rows":[' + GOOD)
    for first in range(0, total, 10000):
        out.write(b"," + rows(first, min(10000, total - first)))
    out.write(b"]}\n")
    out.flush()
    mark(marker)
out.flush()
time.sleep(60)
