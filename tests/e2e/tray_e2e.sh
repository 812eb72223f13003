#!/bin/bash
# The tray on a real X display: a window manager (openbox) and a tray (trayer) on Xvfb.
# A right click on the icon opens the tray menu with its bottom-right corner at the cursor.
# Minimising hides the window behind the tray icon; a left click on the icon and a second
# copy each bring it back; a run that ends while hidden saves the restored rectangle.
# Usage: tray_e2e.sh <path to tarvex>   (runs itself under xvfb-run)
set -u

readonly BIN=${1:?usage: tray_e2e.sh <path to tarvex>}
for tool in xvfb-run openbox trayer xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
if [[ -z ${TARVEX_TRAY_INNER:-} ]]; then
    TARVEX_TRAY_INNER=1 exec xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@"
fi

readonly WAIT_STEPS=100 # of 0.1 s each
source "$(dirname "$0")/e2e_world.sh"

# A real display, whatever the other tests run on.
export QT_QPA_PLATFORM=xcb
readonly SETTINGS=$XDG_CONFIG_HOME/Quillon/Tarvex/нАСТРОЙК
# The tray sits in the bottom-right corner; its one icon is ours.
readonly ICON_X=788 ICON_Y=588

# Waits until a command succeeds.
wait_for() {
    local what=$1
    shift
    for ((i = 0; i < WAIT_STEPS; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what"
}
map_state() { xwininfo -id "$WINDOW" 2>/dev/null | awk '/Map State/ {print $3}'; }
is_viewable() { [[ $(map_state) == IsViewable ]]; }
is_hidden() { [[ $(map_state) == IsUnMapped ]]; }
find_window() { WINDOW=$(xdotool search --onlyvisible --name '^Tarvex$' 2>/dev/null | head -1); [[ -n $WINDOW ]]; }
field() { od -An -tu4 -j "$1" -N4 "$SETTINGS" | tr -d ' '; }
# The pop-up menu of the program when one is shown: a shown window owned by another.
find_menu() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$TARVEX" 2>/dev/null); do
        xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -q "window id" && MENU=$w && return 0
    done
    return 1
}
no_menu() { ! find_menu; }
# The menu's bottom-right corner as "x,y" (one past its last pixel, as the cursor sees it).
menu_corner() {
    xwininfo -id "$MENU" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x + w "," y + h}'
}

openbox >/dev/null 2>&1 &
PIDS+=($!)
trayer --edge bottom --align right --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 &
PIDS+=($!)
sleep 1

"$BIN" >"$WORK/tarvex.log" 2>&1 &
TARVEX=$!
PIDS+=($TARVEX)
wait_for "the window did not appear" find_window

# Points of the icon, the middle and near its edges.
for cursor in "788 588" "779 579" "797 597"; do
    read -r x y <<<"$cursor"
    xdotool mousemove "$x" "$y" click 3
    wait_for "a right click at $x,$y opened no menu" find_menu
    corner=$(menu_corner)
    [[ $corner == "$x,$y" ]] || fail "the tray menu's bottom-right corner is at $corner, not at the cursor $x,$y"
    xdotool key Escape
    wait_for "Escape did not close the tray menu" no_menu
done

xdotool windowminimize "$WINDOW"
wait_for "minimising did not hide the window" is_hidden

xdotool mousemove "$ICON_X" "$ICON_Y" click 1
wait_for "a left click on the tray icon did not bring the window back" is_viewable

xdotool windowminimize "$WINDOW"
wait_for "the second minimise did not hide the window" is_hidden
timeout 10 "$BIN" >"$WORK/second.log" 2>&1 || fail "the second copy ended with $?"
wait_for "a second copy did not bring the window back" is_viewable

# Ends while hidden in the tray: the rectangle saved is the one before minimising.
xdotool windowminimize "$WINDOW"
wait_for "the third minimise did not hide the window" is_hidden
kill -TERM "$TARVEX"
wait "$TARVEX"
code=$?
[[ $code -eq 0 ]] || fail "SIGTERM: exit code $code: $(cat "$WORK/tarvex.log")"
[[ $(stat -c %s "$SETTINGS") -eq 248 ]] || fail "no 248-byte settings file"
[[ $(field 56) -eq 573 && $(field 60) -eq 430 ]] ||
    fail "saved size $(field 56)x$(field 60) instead of the restored 573x430"

echo "PASS"
