#!/bin/bash
# The program as users get it: `cmake --install` into a scratch prefix (desktop entry, icon,
# AppStream data validated), then the Debian package built by CPack, unpacked with dpkg -x into
# a scratch root, whose installed launcher answers --version and --help without a display.
# Usage: package_e2e.sh <build folder>
set -u

readonly BUILD=${1:?usage: package_e2e.sh <build folder>}
readonly APP_ID=org.quillon.Tarvex
for tool in desktop-file-validate appstreamcli cpack dpkg dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

WORK=$(mktemp -d)
readonly WORK
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Installed into a prefix: every part in its place.
cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install"; }
for part in bin/tarvex libexec/tarvex/tarvex-bin libexec/tarvex/tarvex-close-helper \
    share/polkit-1/actions/org.quillon.tarvex.close-connection.policy \
    share/applications/$APP_ID.desktop \
    share/icons/hicolor/scalable/apps/$APP_ID.svg share/metainfo/$APP_ID.metainfo.xml \
    share/doc/tarvex/html/index.html; do
    [[ -f $WORK/prefix/$part ]] || fail "not installed: $part"
done
desktop-file-validate "$WORK/prefix/share/applications/$APP_ID.desktop" ||
    fail "desktop-file-validate"
grep -qx 'Categories=Network;Monitor;' "$WORK/prefix/share/applications/$APP_ID.desktop" ||
    fail "the desktop entry's categories"
appstreamcli validate --no-net "$WORK/prefix/share/metainfo/$APP_ID.metainfo.xml" ||
    fail "appstreamcli validate"
# The installed launcher finds the program in its own folder, without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$WORK/prefix/bin/tarvex" --version) ||
    fail "installed tarvex --version exited $?"
[[ $version == "Tarvex 1.6.0" ]] || fail "installed tarvex --version said '$version'"

# The package.
(cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/deb") \
    >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$WORK"/deb/tarvex_*.deb 2>/dev/null | head -1)
[[ -n $deb ]] || fail "no .deb was made"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6network6 libqt6svg6 qt6-qpa-plugins; do
    [[ $depends == *"$dependency"* ]] || fail "the package does not depend on $dependency: $depends"
done
dpkg -x "$deb" "$WORK/root" || fail "dpkg -x"
# The package's action names the helper where the package puts it.
[[ -x $WORK/root/usr/libexec/tarvex/tarvex-close-helper ]] || fail "the package has no close helper"
grep -Fq '"org.freedesktop.policykit.exec.path">/usr/libexec/tarvex/tarvex-close-helper<' \
    "$WORK/root/usr/share/polkit-1/actions/org.quillon.tarvex.close-connection.policy" ||
    fail "the package's polkit action does not name /usr/libexec/tarvex/tarvex-close-helper"
[[ -x $WORK/root/usr/bin/tarvex && -x $WORK/root/usr/libexec/tarvex/tarvex-bin ]] ||
    fail "the package does not hold usr/bin/tarvex and usr/libexec/tarvex/tarvex-bin"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$WORK/root/usr/bin/tarvex" --version) ||
    fail "packaged tarvex --version exited $?"
[[ $version == "Tarvex 1.6.0" ]] || fail "packaged tarvex --version said '$version'"
env -u DISPLAY "$WORK/root/usr/bin/tarvex" --help | grep -q -- '--version' ||
    fail "packaged tarvex --help"
env -u DISPLAY "$WORK/root/usr/bin/tarvex" --no-such-option 2>"$WORK/refused"
code=$?
[[ $code -eq 2 ]] || fail "an unknown option exited $code, not 2"
grep -q 'no-such-option' "$WORK/refused" || fail "the refusal does not name the option"
echo "PASS"
