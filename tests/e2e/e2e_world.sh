# Sourced by the end-to-end scripts: a scratch folder that goes at the end together with every
# process the script put in PIDS, a failure that says why, and the program's own folders inside
# the scratch, so that a copy the user runs is never disturbed.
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

export XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/run TMPDIR=$WORK/tmp
mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
