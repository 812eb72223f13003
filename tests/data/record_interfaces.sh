#!/bin/sh
# Records /proc/net/snmp, /proc/net/route and the rtnetlink answers kept here, in a network
# namespace of their own with known interfaces and known traffic. Run as root from this folder:
#   sh record_interfaces.sh
set -eu
exec unshare -n python3 - "$(pwd)" <<'PY'
import os, socket, struct, subprocess, sys, time
out = sys.argv[1]
def ip(*args): subprocess.run(["ip", *args], check=True)
ip("link", "set", "lo", "up")
ip("link", "add", "rec0", "address", "02:00:5e:10:20:30", "type", "veth", "peer", "name", "rec1")
ip("link", "set", "rec0", "addrgenmode", "none")
ip("addr", "add", "192.0.2.10/24", "dev", "rec0")
ip("addr", "add", "192.0.2.11/24", "dev", "rec0")
ip("addr", "add", "198.51.100.7/30", "dev", "rec0")
ip("link", "set", "rec0", "up")
ip("link", "set", "rec1", "up")
ip("link", "add", "rec2", "type", "bridge")
ip("tuntap", "add", "rec3", "mode", "tun")
ip("route", "add", "default", "via", "192.0.2.1", "dev", "rec0")
# Known traffic: 3 echo requests to loopback (3 echos and 3 replies each way) and 2 unasked
# echo replies (received only), 5 datagrams to a closed port (5 port unreachables each way),
# 7 to an open one, read there, and one TCP connection refused.
raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
def checksum(b):
    s = sum(struct.unpack("!%dH" % (len(b) // 2), b)); s = (s >> 16) + (s & 0xffff); s += s >> 16
    return (~s) & 0xffff
for seq in range(3):
    body = struct.pack("!BBHHH", 8, 0, 0, 1, seq) + b"tarvex"
    raw.sendto(struct.pack("!BBHHH", 8, 0, checksum(body), 1, seq) + b"tarvex", ("127.0.0.1", 0))
for seq in range(2):
    body = struct.pack("!BBHHH", 0, 0, 0, 2, seq) + b"tarvex"
    raw.sendto(struct.pack("!BBHHH", 0, 0, checksum(body), 2, seq) + b"tarvex", ("127.0.0.1", 0))
u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for _ in range(5): u.sendto(b"x", ("127.0.0.1", 9))
srv = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); srv.bind(("127.0.0.1", 45900))
for _ in range(7): u.sendto(b"y", ("127.0.0.1", 45900))
for _ in range(7): srv.recv(16)
try: socket.create_connection(("127.0.0.1", 45901), timeout=2)
except ConnectionRefusedError: pass
time.sleep(0.3)
open(f"{out}/proc/net/snmp", "wb").write(open("/proc/net/snmp", "rb").read())
open(f"{out}/proc/net/route", "wb").write(open("/proc/net/route", "rb").read())
def dump(kind, body, name, flags=0x301):  # request|dump, or 0x1: request one
    s = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, 0)
    req = struct.pack("=IHHII", 16 + len(body), kind, flags, 7, 0) + body
    s.sendto(req, (0, 0))
    total = b""
    while True:
        d = s.recv(1 << 16); total += d
        types, off = [], 0
        while off < len(d):
            ln, ty, fl = struct.unpack_from("=IHH", d, off); types.append((ty, fl)); off += (ln + 3) & ~3
        if any(t in (2, 3) for t, _ in types) or not any(f & 2 for _, f in types): break
    open(f"{out}/rtnetlink/{name}.bin", "wb").write(total)
    print(name, len(total))
ifinfo = struct.pack("=BBHiII", 0, 0, 0, 0, 0, 0)
dump(18, ifinfo, "links")
idx = socket.if_nametoindex("rec0")
dump(18, struct.pack("=BBHiII", 0, 0, 0, idx, 0, 0), "link-rec0", 0x1)
dump(22, struct.pack("=BBBBI", 2, 0, 0, 0, 0), "addresses")
print("rec0 index", idx)
PY
