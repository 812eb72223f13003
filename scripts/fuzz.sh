#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz and runs each for N seconds
# (default 60), seeded from tests/data. Findings are left as crash-* files in build-fuzz.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
data="$root/tests/data"

"$root/scripts/deps.sh" fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTARVEX_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_proc_net fuzz_sock_diag fuzz_statistics fuzz_settings_load \
    fuzz_server_banner fuzz_close_request fuzz_agent_lines fuzz_shown_text

failed=0
run() {
    target=$1
    shift
    corpus="$build/corpus/$target"
    log="$build/$target.log"
    mkdir -p "$corpus"
    # The fuzzer talks a lot: keep its log, show it whole only when it found something.
    if (cd "$build" && "./tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        "$corpus" "$@") >"$log" 2>&1; then
        echo "== $target: $(grep -E '^Done [0-9]+ runs' "$log"), no finding"
    else
        cat "$log"
        echo "== $target: FINDING (see above and $build)"
        failed=1
    fi
}

run fuzz_proc_net "$data/proc/net"
run fuzz_sock_diag "$data/sockdiag"
run fuzz_statistics "$data/rtnetlink" "$data/snmp" "$data/proc/net" "$data/leases/var/lib/dhcp"
run fuzz_settings_load "$data/fuzz/settings"
run fuzz_server_banner "$data/fuzz/banner"
run fuzz_close_request "$data/fuzz/close_request"
run fuzz_shown_text "$data/fuzz/shown_text"
run fuzz_agent_lines "$data/fuzz/agent_lines"
exit $failed
