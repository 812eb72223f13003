#!/bin/bash
# The real program as a screen reader meets it: on Xvfb with a window manager and a private
# D-Bus session, with an established loopback connection of the test's own, an AT-SPI driver
# script works the window. Drivers: atspi_reader.py (status bar, toolbar, Alt+3),
# snapshot_options_driver.py (Ctrl+S and the options sheet's TCP switch) and
# keep_place_reader.py (the top row stays across a rebuild that adds rows above it).
# Usage: atspi_e2e.sh <path to tarvex> <driver.py> <seconds>
#   (runs itself under xvfb-run and dbus-run-session; the driver gets the window id, the
#   connection's client port and a scratch path of its own)
set -u

readonly BIN=${1:?usage: atspi_e2e.sh <path to tarvex> <driver.py> <seconds>}
readonly DRIVER=${2:?usage: atspi_e2e.sh <path to tarvex> <driver.py> <seconds>}
readonly DRIVER_SECONDS=${3:?usage: atspi_e2e.sh <path to tarvex> <driver.py> <seconds>}
readonly HERE=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run dbus-run-session openbox xdotool /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 77; }
if [[ -z ${TARVEX_ATSPI_INNER:-} ]]; then
    TARVEX_ATSPI_INNER=1 exec xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session -- "$0" "$@"
fi

readonly WAIT_STEPS=300 # of 0.1 s each: a loaded machine starts the program slowly
source "$(dirname "$0")/e2e_world.sh"

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0

# An established connection of our own on loopback, held for a bounded time.
/usr/bin/python3 - "$WORK/port" <<'PY' &
import socket, sys, time
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
client = socket.create_connection(listener.getsockname())
server, _ = listener.accept()
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(client.getsockname()[1]))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(110)
PY
PIDS+=($!)

openbox >/dev/null 2>&1 &
PIDS+=($!)

for ((i = 0; i < WAIT_STEPS; i++)); do [[ -s $WORK/port ]] && break; sleep 0.1; done
[[ -s $WORK/port ]] || fail "the test connection was not made"

"$BIN" >"$WORK/tarvex.log" 2>&1 &
PIDS+=($!)

WINDOW=
for ((i = 0; i < WAIT_STEPS; i++)); do
    WINDOW=$(xdotool search --onlyvisible --name '^Tarvex$' 2>/dev/null | head -1)
    [[ -n $WINDOW ]] && break
    sleep 0.1
done
[[ -n $WINDOW ]] || { cat "$WORK/tarvex.log" >&2; fail "no Tarvex window"; }

timeout "$DRIVER_SECONDS" /usr/bin/python3 "$HERE/$DRIVER" "$WINDOW" "$(cat "$WORK/port")" \
    "$WORK/scratch" || { cat "$WORK/tarvex.log" >&2; fail "$DRIVER"; }
echo "PASS"
