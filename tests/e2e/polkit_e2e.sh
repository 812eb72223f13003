#!/bin/bash
# The close helper's polkit action as installed: the policy file passes the polkit DTD; then, in
# a mount and network namespace of the test's own with a private system bus and Debian's
# polkitd, pkaction shows the action with auth_admin_keep and the helper's installed path, and
# Debian's pkexec refuses a user without an authentication agent (127) and lets root run the
# helper, which ends a loopback connection made for it.
# Usage: polkit_e2e.sh <build folder>
set -u

readonly ACTION=org.quillon.tarvex.close-connection
readonly HELPER=/usr/libexec/tarvex/tarvex-close-helper
readonly DTD=/usr/share/polkit-1/policyconfig-1.dtd

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Inside the namespaces: the installed tree overlays the machine's, a private bus and polkitd.
if [[ ${1:-} == --inside ]]; then
    WORK=$2
    mount -t overlay overlay -o "lowerdir=$WORK/root/usr/libexec:/usr/libexec" /usr/libexec ||
        fail "overlay on /usr/libexec"
    mkdir -p "$WORK/actions"
    cp /usr/share/polkit-1/actions/*.policy "$WORK/root/usr/share/polkit-1/actions/$ACTION.policy" \
        "$WORK/actions/"
    chmod -R a+rX "$WORK/actions"
    mount --bind "$WORK/actions" /usr/share/polkit-1/actions || fail "bind the actions"
    # pkexec is set-user-id: it takes the system bus at its usual place, never from the
    # environment.
    mount -t tmpfs tmpfs /run/dbus 2>/dev/null || { mkdir -p /run/dbus && mount -t tmpfs tmpfs /run/dbus; } ||
        fail "tmpfs on /run/dbus"
    cat >"$WORK/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    bus=$(dbus-daemon --config-file="$WORK/bus.conf" --fork --print-pid) || fail "dbus-daemon"
    /usr/lib/polkit-1/polkitd --no-debug >"$WORK/polkitd.log" 2>&1 &
    polkitd=$!
    trap 'kill $polkitd $bus 2>/dev/null' EXIT
    for _ in $(seq 100); do
        pkaction --action-id "$ACTION" --verbose >"$WORK/pkaction" 2>&1 && break
        sleep 0.1
    done
    cat "$WORK/pkaction"
    grep -Eq '^  implicit active: +auth_admin_keep$' "$WORK/pkaction" ||
        fail "pkaction does not show auth_admin_keep for active sessions"
    grep -Eq '^  implicit any: +auth_admin$' "$WORK/pkaction" || fail "pkaction: implicit any"
    grep -Fq "org.freedesktop.policykit.exec.path -> $HELPER" "$WORK/pkaction" ||
        fail "pkaction does not name the installed helper"

    # A loopback connection in this namespace, watched until it ends (20 s at most).
    ip link set lo up
    python3 - "$WORK/tuple" >"$WORK/client" <<'PY' &
import socket, sys
listener = socket.socket(); listener.bind(('127.0.0.1', 0)); listener.listen()
client = socket.create_connection(listener.getsockname()); server, _ = listener.accept()
with open(sys.argv[1], 'w') as out:
    out.write('%d %d\n' % (client.getsockname()[1], listener.getsockname()[1]))
client.settimeout(20)
try:
    client.recv(1)
    print('ended without error')
except OSError as e:
    print('errno', e.errno)
PY
    watcher=$!
    for _ in $(seq 100); do [[ -s $WORK/tuple ]] && break; sleep 0.1; done
    read -r localPort remotePort <"$WORK/tuple" || fail "no connection was made"
    request=(tcp4 127.0.0.1 "$localPort" 127.0.0.1 "$remotePort")

    setpriv --reuid=nobody --regid=nogroup --clear-groups pkexec "$HELPER" "${request[@]}" \
        >"$WORK/nobody.out" 2>&1
    code=$?
    [[ $code -eq 127 ]] || fail "pkexec for nobody exited $code, not 127: $(cat "$WORK/nobody.out")"
    kill -0 $watcher 2>/dev/null || fail "the connection ended although nobody was refused"

    pkexec "$HELPER" "${request[@]}" >"$WORK/root.out" 2>&1
    code=$?
    [[ $code -eq 0 ]] || fail "pkexec for root exited $code: $(cat "$WORK/root.out")"
    wait $watcher
    [[ $(cat "$WORK/client") == "errno 103" ]] ||
        fail "the client saw '$(cat "$WORK/client")', not ECONNABORTED (103)"
    echo "pkexec: nobody refused with 127, root ran the helper and the connection ended"
    exit 0
fi

readonly BUILD=${1:?usage: polkit_e2e.sh <build folder>}
WORK=$(mktemp -d)
readonly WORK
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"  # polkitd reads the actions as its own user

DESTDIR=$WORK/root cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install"; }
policy=$WORK/root/usr/share/polkit-1/actions/$ACTION.policy
[[ -f $policy ]] || fail "not installed: $policy"
[[ -x $WORK/root$HELPER ]] || fail "not installed: $HELPER"

command -v xmllint >/dev/null && [[ -f $DTD ]] || { echo "SKIP: xmllint or $DTD is missing"; exit 77; }
xmllint --noout --dtdvalid "$DTD" "$policy" || fail "the policy does not pass $DTD"
echo "xmllint: the policy passes $DTD"

for tool in unshare dbus-daemon pkaction pkexec setpriv python3 ip; do
    command -v "$tool" >/dev/null || { echo "pkaction part not run: $tool is missing"; exit 0; }
done
[[ -x /usr/lib/polkit-1/polkitd ]] || { echo "pkaction part not run: no polkitd"; exit 0; }
[[ $(id -u) -eq 0 ]] || { echo "pkaction part not run: needs root for its namespaces"; exit 0; }
timeout 120 unshare -m -n --propagation private "$0" --inside "$WORK" || fail "see above"
echo "PASS"
