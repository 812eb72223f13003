#!/usr/bin/env bash
# Builds the benchmark (Release, in build-bench) and runs it; arguments go to the program.
#   scripts/bench.sh            full run: 1,000, 20,000 and 100,000 loopback sockets, with a
#                               60 s run of the program at each size, stable and under churn
#   scripts/bench.sh --quick    short smoke run
#   scripts/bench.sh --help     the program's options
# Run as root for exact tables: the benchmark then lists its sockets in a network namespace
# of its own, where no other program's connections come and go.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"

"$root/scripts/deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target tarvex_bench
exec "$build/bench/tarvex_bench" "$@"
