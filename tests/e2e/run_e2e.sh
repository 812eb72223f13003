#!/bin/bash
# End to end on the real program, offscreen: one copy per user, the orderly end on SIGTERM
# and SIGINT, the 248-byte settings file written at the end and read at the next start.
# Usage: run_e2e.sh <path to tarvex>
set -u

readonly BIN=${1:?usage: run_e2e.sh <path to tarvex>}
readonly WAIT_STEPS=100 # of 0.1 s each
source "$(dirname "$0")/e2e_world.sh"
FIRST_PID=

# The program's own world: its configuration folder and, through its runtime folder, its own
# single-instance socket.
export QT_QPA_PLATFORM=offscreen
SOCKET=$XDG_RUNTIME_DIR/Tarvex-$(id -u)
readonly SOCKET
readonly SETTINGS=$XDG_CONFIG_HOME/Quillon/Tarvex/нАСТРОЙК

# A shell without job control starts background commands with SIGINT and SIGQUIT ignored, and
# the program keeps a stop signal it was started without: start it as a terminal's shell does.
start_first() {
    env --default-signal=INT,QUIT "$BIN" >"$WORK/first.log" 2>&1 &
    FIRST_PID=$!
    PIDS+=("$FIRST_PID")
    for ((i = 0; i < WAIT_STEPS; i++)); do
        [[ -S $SOCKET ]] && return 0
        kill -0 "$FIRST_PID" 2>/dev/null || fail "the first copy ended at start: $(cat "$WORK/first.log")"
        sleep 0.1
    done
    fail "the first copy did not start listening"
}

# Sends a signal to the first copy and checks that it ends with exit code 0.
stop_first() {
    local signal=$1
    kill "-$signal" "$FIRST_PID"
    for ((i = 0; i < WAIT_STEPS; i++)); do
        if ! kill -0 "$FIRST_PID" 2>/dev/null; then
            wait "$FIRST_PID"
            local code=$?
            FIRST_PID=
            [[ $code -eq 0 ]] || fail "SIG$signal: exit code $code, log: $(cat "$WORK/first.log")"
            return 0
        fi
        sleep 0.1
    done
    fail "the first copy did not end on SIG$signal"
}

# 32-bit little-endian field of the settings file at a byte offset.
read_field() {
    od -An -tu4 -j "$1" -N4 "$SETTINGS" | tr -d ' '
}

write_field() {
    local offset=$1 value=$2
    printf '%b' "$(printf '\\x%02x' $((value & 255)) $(((value >> 8) & 255)) \
        $(((value >> 16) & 255)) $(((value >> 24) & 255)))" |
        dd of="$SETTINGS" bs=1 seek="$offset" conv=notrunc status=none
}

readonly REFRESH_INTERVAL=28 TOOLBAR_SHOWN=240

# First run: no settings yet; a second copy finds the first and ends at once.
start_first
timeout 10 "$BIN" >"$WORK/second.log" 2>&1
code=$?
[[ $code -eq 0 ]] || fail "the second copy ended with $code (124: it hung): $(cat "$WORK/second.log")"
kill -0 "$FIRST_PID" 2>/dev/null || fail "the first copy ended when the second started"
stop_first TERM

[[ -f $SETTINGS ]] || fail "no settings file at $SETTINGS"
size=$(stat -c %s "$SETTINGS")
[[ $size -eq 248 ]] || fail "settings file has $size bytes, not 248"
[[ $(read_field $TOOLBAR_SHOWN) -eq 1 ]] || fail "a first run did not save the default toolbar"
[[ $(read_field $REFRESH_INTERVAL) -eq 1000 ]] || fail "a first run did not save the default interval"

# Second run: a changed record is read at start, applied, and written back as it was: the
# window rectangle and column widths go through the window and come back unchanged.
declare -A changed=(
    [4]=1        # showUdp
    [8]=0        # viewAll
    [16]=1       # viewEstablished
    [28]=2500    # refreshInterval
    [36]=150     # columnWidth[1]
    [40]=70      # columnWidth[2]
    [44]=90      # columnWidth[3]
    [48]=200     # windowLeft
    [52]=150     # windowTop
    [56]=640     # windowWidth
    [60]=480     # windowHeight
    [92]=1       # portFilterOn
    [104]=1      # portRangeCount
    [108]=6000   # portRanges[0].low
    [112]=6063   # portRanges[0].high
    [240]=0      # toolbarShown
)
for offset in "${!changed[@]}"; do write_field "$offset" "${changed[$offset]}"; done
start_first
# Loaded by now: what is found after the end was written by this run.
rm "$SETTINGS"
stop_first INT
[[ -f $SETTINGS ]] || fail "the second run saved nothing"
size=$(stat -c %s "$SETTINGS")
[[ $size -eq 248 ]] || fail "settings file has $size bytes after the second run"
for offset in "${!changed[@]}"; do
    value=$(read_field "$offset")
    [[ $value -eq ${changed[$offset]} ]] ||
        fail "the field at offset $offset was ${changed[$offset]} and came back as $value"
done

echo "PASS"
