#!/bin/bash
# The real program started without any display: --version and --help answer, the window asks
# for a display on standard error and ends with 1 instead of aborting.
# Usage: command_line_e2e.sh <path to tarvex>
set -u

readonly BIN=${1:?usage: command_line_e2e.sh <path to tarvex>}
WORK=$(mktemp -d)
readonly WORK
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

readonly NO_DISPLAY="Tarvex needs a graphical display: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland), or choose a Qt platform with QT_QPA_PLATFORM."

# arguments; exit code; first line of standard output ; standard error
cases=(
    ";1;;$NO_DISPLAY"
    "--version;0;Tarvex 1.6.0;"
    "--help;0;Usage: tarvex [options];"
)
for c in "${cases[@]}"; do
    IFS=';' read -r args code out err <<<"$c"
    # Nothing of the caller's world: no display, no Qt platform, a private home.
    # shellcheck disable=SC2086 # the arguments split on blanks
    env -i PATH="$PATH" HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run" \
        timeout 20 "$BIN" $args >"$WORK/out" 2>"$WORK/err"
    actual=$?
    [[ $actual -eq $code ]] || fail "'$args': exit code $actual instead of $code: $(cat "$WORK/err")"
    [[ $(head -1 "$WORK/out") == "$out" ]] || fail "'$args': standard output: $(cat "$WORK/out")"
    [[ $(cat "$WORK/err") == "$err" ]] || fail "'$args': standard error: $(cat "$WORK/err")"
done
[[ ! -e $WORK/config ]] || fail "a run without a display left settings behind"

echo "PASS"
