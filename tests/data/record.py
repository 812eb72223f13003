# Records the /proc/net texts and sock_diag dumps kept here, with known loopback sockets open.
# Run from this folder: python3 record.py .
import socket, struct, os, sys, time
out = sys.argv[1]
# Fixed loopback ports so the recorded rows are known.
lst = socket.socket(); lst.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
lst.bind(("127.0.0.1", 45871)); lst.listen(8)
cli = socket.socket(); cli.bind(("127.0.0.2", 45872)); cli.connect(("127.0.0.1", 45871))
srv, _ = lst.accept()
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); udp.bind(("127.0.0.1", 45873))
udpc = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); udpc.bind(("127.0.0.3", 45874)); udpc.connect(("127.0.0.1", 45873))
l6 = socket.socket(socket.AF_INET6); l6.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
l6.bind(("::ffff:127.0.0.1", 45875)); l6.listen(8)
c6 = socket.socket(socket.AF_INET6); c6.connect(("::ffff:127.0.0.1", 45875))
s6, _ = l6.accept()
v6only = socket.socket(socket.AF_INET6); v6only.bind(("::1", 45876)); v6only.listen(1)
u6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM); u6.bind(("::ffff:127.0.0.1", 45877))
u6only = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM); u6only.bind(("::1", 45878))
time.sleep(0.2)
for n in ["tcp", "tcp6", "udp", "udp6"]:
    open(f"{out}/proc/net/{n}", "wb").write(open(f"/proc/net/{n}", "rb").read())
def dump(family, proto, name):
    s = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, 4)
    req = struct.pack("=IHHII", 16 + 56, 20, 0x301, 1, 0) + struct.pack("=BBBBI", family, proto, 0, 0, 0x1ffe) + bytes(48)
    s.sendto(req, (0, 0))
    i = 0; total = b""
    while True:
        d = s.recv(1 << 20)
        total += d
        i += 1
        types = []
        off = 0
        while off < len(d):
            ln, ty = struct.unpack_from("=IH", d, off); types.append(ty); off += (ln + 3) & ~3
        if 3 in types or 2 in types: break
    open(f"{out}/sockdiag/{name}.bin", "wb").write(total)
    print(name, i, len(total))
dump(2, 6, "tcp4"); dump(10, 6, "tcp6"); dump(2, 17, "udp4"); dump(10, 17, "udp6")
