#!/usr/bin/env bash
# Installs the Debian 12 packages Tarvex needs, only what is missing.
# Usage: deps.sh [run|test|fuzz]   (default: run)
set -euo pipefail

# The connection history is an SQLite file read and written through Qt's SQL driver; SQLite's
# own header and library (libsqlite3-dev) only to interrupt a read the history window left.
# Another host's JSON lines are read with nlohmann-json's event parser (header-only).
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libqt6sql6-sqlite
          libsqlite3-dev nlohmann-json3-dev fonts-dejavu-core xvfb xauth)
case "${1:-run}" in
    run) ;;
    # The tests also drive a real X display with a window manager and a tray, read the window
    # through AT-SPI as a screen reader does, the benchmark compares with ss, reverse lookups
    # run against a DNS server of the tests' own, the desktop entry and AppStream data of the
    # package are validated, and the probe tests drop packets in their namespaces with nftables
    # and run hostile web servers in python3. The close helper is traced with strace (no socket
    # before its request is checked) and its polkit action is checked with Debian's polkitd,
    # pkaction and pkexec, and against the polkit DTD with xmllint. The history's writer is
    # stopped on a small ext4 image (e2fsprogs) mounted on a loop device and frozen (mount).
    test) packages+=(libgtest-dev libbenchmark-dev iproute2 openbox trayer xdotool x11-utils
                     at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus-x11 dnsmasq-base
                     desktop-file-utils appstream nftables python3 strace polkitd pkexec
                     libxml2-utils e2fsprogs mount openssh-client
                     openssh-server prometheus) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "usage: $0 [run|test|fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
