#!/bin/bash
# The list keeps the user's place, on the real program: on Xvfb with a window manager and a
# private D-Bus session, an AT-SPI client scrolls the list to our own loopback rows, reads the
# row at the top, opens connections whose rows sort above it, waits for the rebuild that lists
# them and reads the top row again: it must be the same.
# Usage: keep_place_e2e.sh <path to tarvex>   (runs itself under xvfb-run and dbus-run-session)
set -u

readonly BIN=${1:?usage: keep_place_e2e.sh <path to tarvex>}
readonly HERE=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run dbus-run-session openbox xdotool /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 77; }
if [[ -z ${TARVEX_KEEP_PLACE_INNER:-} ]]; then
    TARVEX_KEEP_PLACE_INNER=1 exec xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session -- "$0" "$@"
fi

readonly WAIT_STEPS=300 # of 0.1 s each: a loaded machine starts the program slowly
WORK=$(mktemp -d)
readonly WORK
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do
        kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/run TMPDIR=$WORK/tmp
mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"

openbox >/dev/null 2>&1 &
PIDS+=($!)
sleep 1 # the window manager first, so it takes the window when it appears

"$BIN" >"$WORK/tarvex.log" 2>&1 &
PIDS+=($!)

WINDOW=
for ((i = 0; i < WAIT_STEPS; i++)); do
    WINDOW=$(xdotool search --onlyvisible --name '^Tarvex$' 2>/dev/null | head -1)
    [[ -n $WINDOW ]] && break
    sleep 0.1
done
[[ -n $WINDOW ]] || { cat "$WORK/tarvex.log" >&2; fail "no Tarvex window"; }

timeout 100 /usr/bin/python3 "$HERE/keep_place_reader.py" "$WINDOW" ||
    { cat "$WORK/tarvex.log" >&2; fail "the top row moved"; }
echo "PASS"
