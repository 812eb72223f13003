#!/usr/bin/env bash
# Builds Tarvex with its tests (warnings as errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_WERROR=ON >/dev/null
cmake --build build-test -j "$(nproc)"

# The parsers and the settings load under the fuzzer, briefly: the recorded findings and seeds
# run again on every test run.
scripts/fuzz.sh "${TARVEX_FUZZ_SECONDS:-10}"

(cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j 2)

# The reader thread under the sanitizers, each in a tree of its own with only what it needs:
# a minute of rebuilds under churn with ThreadSanitizer, the exit during a read in flight (and
# a short churn) with AddressSanitizer. Any report fails the run.
sanitized() {
    local kind=$1 dir=build-$1
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_WERROR=ON \
        -DTARVEX_SANITIZE="$kind" -DTARVEX_BENCH=OFF >/dev/null
    cmake --build "$dir" -j "$(nproc)" --target tarvex_thread_tests
    QT_QPA_PLATFORM=offscreen "$dir/tests/tarvex_thread_tests"
}
TSAN_OPTIONS="halt_on_error=1 exitcode=66" TARVEX_STRESS_SECONDS=60 sanitized thread
# Leaks are not the question here (the system libraries keep some until exit).
ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    TARVEX_STRESS_SECONDS=5 sanitized address
