#!/bin/bash
# End to end on the real program, offscreen, under bad input and bad timing: stop signals in the
# first milliseconds and inside the start-up warning box, window rectangles off every screen,
# saves that fail, a settings file its user cannot read, temporary files of killed saves, a
# settings file that is a symbolic link, and another user's socket in the shared temporary
# folder. Runs as root (as CI does); the cases of another user run through setpriv as nobody.
# Usage: start_stop_e2e.sh <path to tarvex>
set -u

readonly BIN=${1:?usage: start_stop_e2e.sh <path to tarvex>}
readonly PROGRAM=$(dirname "$BIN")/tarvex-bin
readonly WAIT_STEPS=100 # of 0.1 s each
readonly EARLY_RUNS=63  # 0 to 20 ms after exec, three times over
source "$(dirname "$0")/e2e_world.sh"

export QT_QPA_PLATFORM=offscreen
readonly FOLDER=$XDG_CONFIG_HOME/Quillon/Tarvex
readonly SETTINGS=$FOLDER/нАСТРОЙК
readonly SOCKET=$XDG_RUNTIME_DIR/Tarvex-$(id -u)
readonly WINDOW_LEFT=48 WINDOW_TOP=52 WINDOW_WIDTH=56 WINDOW_HEIGHT=60

# A read that times out is a sleep without starting a process.
exec {SLEEP_FD}<> <(:)
sleep_ms() { (($1 > 0)) && read -r -t "$(printf '0.%03d' "$1")" -u "$SLEEP_FD"; return 0; }

field() { od -An -td4 -j "$1" -N4 "$2" | tr -d ' '; }
write_field() {
    local offset=$1 value=$2 file=$3
    printf '%b' "$(printf '\\x%02x' $((value & 255)) $(((value >> 8) & 255)) \
        $(((value >> 16) & 255)) $(((value >> 24) & 255)))" |
        dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# A record as the program writes it on a first run.
default_record() {
    local file=$1
    rm -rf "$FOLDER" && mkdir -p "$FOLDER"
    start "$BIN"
    wait_listening
    stop TERM
    mv "$SETTINGS" "$file"
}

# Starts the program in the background; PID is its process.
start() {
    # Started as a terminal's shell starts it: a shell without job control would start it with
    # SIGINT and SIGQUIT ignored, and the program keeps a stop signal it was started without.
    env --default-signal=INT,QUIT "$@" >"$WORK/out.log" 2>&1 &
    PID=$!
    PIDS+=("$PID")
}
wait_listening() {
    local socket=${1:-$SOCKET}
    for ((i = 0; i < WAIT_STEPS; i++)); do
        [[ -S $socket ]] && return 0
        kill -0 "$PID" 2>/dev/null || fail "ended at start: $(cat "$WORK/out.log")"
        sleep 0.1
    done
    fail "did not start listening at $socket"
}
# Waits for the end; CODE is the exit code. A process that does not end is a failure.
wait_end() {
    local what=$1
    for ((i = 0; i < WAIT_STEPS; i++)); do
        if ! kill -0 "$PID" 2>/dev/null; then
            wait "$PID"
            CODE=$?
            return 0
        fi
        sleep 0.1
    done
    kill -KILL "$PID"
    fail "$what: still running 10 s later, only SIGKILL ended it: $(cat "$WORK/out.log")"
}
stop() {
    local signal=$1
    kill "-$signal" "$PID"
    wait_end "SIG$signal"
    [[ $CODE -eq 0 ]] || fail "SIG$signal: exit code $CODE: $(cat "$WORK/out.log")"
}
expect_saved() {
    [[ -f $SETTINGS && $(stat -c %s "$SETTINGS") -eq 248 ]] || fail "$1: no 248-byte record saved"
}

default_record "$WORK/default.rec"

# A stop signal 0-20 ms after exec ended the process with 143 and no save: the stop handling
# came after the settings load and the application object, and loading the Qt libraries alone
# takes milliseconds. The signal goes 0 to 20 ms after the exec of the program (its /proc exe
# becomes tarvex-bin, which the launcher starts with the stop signals held back), each delay
# three times, TERM, INT and HUP in turn; every run must end with 0 and a save.
# (A signal inside the launcher's own exec, while the kernel still loads it, ends any process
# before its first instruction; that window is some tens of microseconds.)
exec_done() {
    if [[ -x $PROGRAM ]]; then [[ /proc/$PID/exe -ef $PROGRAM ]]; else [[ /proc/$PID/exe -ef $BIN ]]; fi
}
signals=(TERM INT HUP)
for ((run = 0; run < EARLY_RUNS; run++)); do
    delay=$((run % 21)) signal=${signals[run % 3]}
    rm -f "$SETTINGS"
    start "$BIN"
    for ((spin = 0; spin < 1000000; spin++)); do exec_done && break; done
    sleep_ms "$delay"
    kill "-$signal" "$PID"
    wait_end "SIG$signal $delay ms after exec"
    [[ $CODE -eq 0 ]] || fail "SIG$signal $delay ms after exec: exit code $CODE (run $run)"
    expect_saved "SIG$signal $delay ms after exec"
done

# A stop signal while the start-up warning box is open (the font warning: a fontconfig file
# without fonts) saved and closed the box, then left a main window that nothing could end.
cat >"$WORK/fonts.conf" <<EOF
<?xml version="1.0"?>
<fontconfig><dir>$WORK/no-fonts</dir><cachedir>$WORK/font-cache</cachedir></fontconfig>
EOF
if command -v fc-list >/dev/null; then
    [[ -z $(FONTCONFIG_FILE=$WORK/fonts.conf fc-list) ]] || fail "the empty font configuration lists fonts"
fi
for signal in TERM INT HUP; do
    rm -f "$SETTINGS"
    start env FONTCONFIG_FILE="$WORK/fonts.conf" "$BIN"
    wait_listening
    sleep 0.5 # the box opens right after the socket
    stop "$signal"
    expect_saved "SIG$signal inside the font warning"
done

# Window rectangles from the record: 0x7fffffff x 0x7fffffff gave a 32767 x 32767 window and
# 4 GB within seconds; 2,000,000,000 or -5000/-100 as left/top put it off every screen, and it
# was saved so again. The offscreen screen is 800 x 800: what is saved is the fitted rectangle.
rectangles=(
    "120 120 2147483647 2147483647 120 120 800 800"
    "2000000000 2000000000 573 430 113 185 573 430"
    "-5000 -100 573 430 113 185 573 430"
)
for rectangle in "${rectangles[@]}"; do
    read -r left top width height want_left want_top want_width want_height <<<"$rectangle"
    cp "$WORK/default.rec" "$SETTINGS"
    write_field $WINDOW_LEFT "$left" "$SETTINGS"
    write_field $WINDOW_TOP "$top" "$SETTINGS"
    write_field $WINDOW_WIDTH "$width" "$SETTINGS"
    write_field $WINDOW_HEIGHT "$height" "$SETTINGS"
    start "$BIN"
    wait_listening
    stop TERM
    saved="$(field $WINDOW_LEFT "$SETTINGS") $(field $WINDOW_TOP "$SETTINGS") $(field $WINDOW_WIDTH "$SETTINGS") $(field $WINDOW_HEIGHT "$SETTINGS")"
    [[ $saved == "$want_left $want_top $want_width $want_height" ]] ||
        fail "recorded $left $top $width $height: saved $saved, not $want_left $want_top $want_width $want_height"
done

# A save that failed was silent. The file's name taken by a folder, and the settings folder's
# parent a regular file: the end still exits 0, standard error says why, nothing is replaced.
rm -rf "$XDG_CONFIG_HOME/Quillon" && mkdir -p "$SETTINGS"
start "$BIN"
wait_listening
stop TERM
[[ -d $SETTINGS ]] || fail "the folder in the record's place is gone"
grep -q "Tarvex: Настройки не сохранены в $SETTINGS: Is a directory" "$WORK/out.log" ||
    fail "a save blocked by a folder was not reported: $(cat "$WORK/out.log")"
rm -rf "$XDG_CONFIG_HOME/Quillon" && echo parent >"$XDG_CONFIG_HOME/Quillon"
start "$BIN"
wait_listening
stop INT
grep -q "Tarvex: Настройки не сохранены в $SETTINGS: " "$WORK/out.log" ||
    fail "a save below a regular file was not reported: $(cat "$WORK/out.log")"
[[ $(cat "$XDG_CONFIG_HOME/Quillon") == parent ]] || fail "the regular file was changed"
rm -f "$XDG_CONFIG_HOME/Quillon"

# SIGKILL a few milliseconds after SIGTERM left "нАСТРОЙК.XXXXXX" files beside the record.
# The next start removes them, and only them.
mkdir -p "$FOLDER"
cp "$WORK/default.rec" "$SETTINGS"
touch "$FOLDER/нАСТРОЙК.Xy12Ab" "$FOLDER/нАСТРОЙК.000000" "$FOLDER/нАСТРОЙК.bak" "$FOLDER/notes"
start "$BIN"
wait_listening
stop TERM
[[ ! -e $FOLDER/нАСТРОЙК.Xy12Ab && ! -e $FOLDER/нАСТРОЙК.000000 ]] ||
    fail "stale temporary files stayed: $(ls "$FOLDER")"
[[ -e $FOLDER/нАСТРОЙК.bak && -e $FOLDER/notes ]] || fail "a file not ours was removed"

# Dotfiles in a repository: a settings file that is a symbolic link was replaced by a regular
# file, the link's target left stale. The save goes through the link.
mkdir -p "$WORK/dotfiles"
cp "$WORK/default.rec" "$WORK/dotfiles/tarvex.rec"
write_field 4 1 "$WORK/dotfiles/tarvex.rec" # showUdp, so the record is told from a default one
rm -f "$SETTINGS" && ln -s ../../../dotfiles/tarvex.rec "$SETTINGS"
start "$BIN"
wait_listening
stop HUP
[[ -L $SETTINGS ]] || fail "the link was replaced by a regular file"
[[ $(readlink "$SETTINGS") == ../../../dotfiles/tarvex.rec ]] || fail "the link changed"
[[ $(stat -c %s "$WORK/dotfiles/tarvex.rec") -eq 248 && $(field 4 "$WORK/dotfiles/tarvex.rec") -eq 1 ]] ||
    fail "the link's target does not hold the saved record"
[[ -z $(find "$FOLDER" "$WORK/dotfiles" -name '*.??????' -newer "$WORK/default.rec") ]] ||
    fail "a temporary file was left"

# The cases of another user, as nobody with a home of its own. Root passes every permission
# check, so they need a user without rights.
if ! setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
    echo "PASS (the cases of another user skipped: setpriv cannot switch to nobody)"
    exit 0
fi
chmod 755 "$WORK"
mkdir -m 755 "$WORK/bin" && cp "$BIN" "$PROGRAM" "$WORK/bin/"
NOBODY_HOME=$WORK/nobody
mkdir -p "$NOBODY_HOME/.config/Quillon/Tarvex" "$NOBODY_HOME/run" "$NOBODY_HOME/tmp"
chmod 700 "$NOBODY_HOME/run"
chown -R nobody:nogroup "$NOBODY_HOME"
AS_NOBODY=(setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME="$NOBODY_HOME"
    XDG_CONFIG_HOME="$NOBODY_HOME/.config" XDG_RUNTIME_DIR="$NOBODY_HOME/run"
    TMPDIR="$NOBODY_HOME/tmp" QT_QPA_PLATFORM=offscreen)

# A settings file that exists but cannot be read (mode 000 for its user) was reported as
# "Дефектная конфигур-я" and overwritten with defaults at exit: the user's settings were lost.
UNREAD=$NOBODY_HOME/.config/Quillon/Tarvex/нАСТРОЙК
cp "$WORK/default.rec" "$UNREAD"
write_field 4 1 "$UNREAD"
chown nobody:nogroup "$UNREAD" && chmod 000 "$UNREAD"
before=$(md5sum <"$UNREAD")
start "${AS_NOBODY[@]}" "$WORK/bin/tarvex"
wait_listening "$NOBODY_HOME/run/Tarvex-$(id -u nobody)"
stop TERM
[[ $(md5sum <"$UNREAD") == "$before" && $(stat -c %a "$UNREAD") == 0 ]] ||
    fail "the unreadable settings file was written over"
grep -q "Tarvex: Настройки не сохранены: при запуске не удалось прочитать $UNREAD" "$WORK/out.log" ||
    fail "the exit did not say the unread file was kept: $(cat "$WORK/out.log")"

# XDG_RUNTIME_DIR unset: the single-instance name fell back to the shared temporary folder,
# where another user's socket of that name received "show" and Tarvex exited 0 without
# starting. Here nobody holds both the temporary-folder fallback of root's runtime folder and
# a socket of the name root's copy would use; root's copy must not talk to it.
SHARED=$WORK/shared
mkdir -m 1777 "$SHARED"
setpriv --reuid=nobody --regid=nogroup --clear-groups mkdir -m 700 "$SHARED/runtime-$(id -un)"
setpriv --reuid=nobody --regid=nogroup --clear-groups perl -MIO::Socket::UNIX -e '
    alarm 60;
    my $server = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 5)
        or die "listen: $!";
    chmod 0777, $ARGV[0];
    while (my $client = $server->accept) {
        open my $log, ">>", $ARGV[1] or die;
        print $log (scalar <$client> // "(nothing)\n");
        close $log;
    }' "$SHARED/Tarvex-$(id -u)" "$SHARED/received" &
PIDS+=($!)
for ((i = 0; i < WAIT_STEPS; i++)); do [[ -S $SHARED/Tarvex-$(id -u) ]] && break; sleep 0.1; done
[[ -S $SHARED/Tarvex-$(id -u) ]] || fail "nobody's socket did not appear"
env -u XDG_RUNTIME_DIR TMPDIR="$SHARED" timeout 10 "$BIN" >"$WORK/out.log" 2>&1
CODE=$?
[[ ! -e $SHARED/received ]] || fail "another user's socket received: $(cat "$SHARED/received")"
[[ $CODE -eq 1 ]] || fail "without a private runtime folder: exit code $CODE, not a refusal"
grep -q "Tarvex не запущен: нет личной папки для сокета" "$WORK/out.log" ||
    fail "the refusal did not say why: $(cat "$WORK/out.log")"

# With that folder free, the fallback is a private folder of root's own, and a second copy
# finds the first there.
rmdir "$SHARED/runtime-$(id -un)"
start env -u XDG_RUNTIME_DIR TMPDIR="$SHARED" "$BIN"
wait_listening "$SHARED/runtime-$(id -un)/Tarvex-$(id -u)"
[[ $(stat -c '%u %a' "$SHARED/runtime-$(id -un)") == "$(id -u) 700" ]] ||
    fail "the fallback folder is not private: $(stat -c '%U %a' "$SHARED/runtime-$(id -un)")"
env -u XDG_RUNTIME_DIR TMPDIR="$SHARED" timeout 10 "$BIN" >/dev/null 2>&1 ||
    fail "the second copy did not find the first"
kill -0 "$PID" 2>/dev/null || fail "the first copy ended when the second started"
stop TERM
[[ ! -e $SHARED/received ]] || fail "another user's socket received: $(cat "$SHARED/received")"

echo "PASS"
