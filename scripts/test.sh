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

# The threads under the sanitizers, each in a tree of its own with only what it needs: a minute
# of rebuilds under churn with ThreadSanitizer; with AddressSanitizer and
# UndefinedBehaviorSanitizer, the exit during a read in flight (and a short churn) and the end of
# a run while a ping and a web query wait on the network. Any report fails the run.
sanitized_build() {
    local kind=$1
    shift
    cmake -S . -B "build-$kind" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_WERROR=ON \
        -DTARVEX_SANITIZE="$kind" -DTARVEX_BENCH=OFF >/dev/null
    cmake --build "build-$kind" -j "$(nproc)" --target "$@"
}
sanitized_build thread tarvex_thread_tests
TSAN_OPTIONS="halt_on_error=1 exitcode=66" TARVEX_STRESS_SECONDS=60 QT_QPA_PLATFORM=offscreen \
    build-thread/tests/tarvex_thread_tests
sanitized_build address tarvex_thread_tests tarvex_probe_tests
# Leaks are not the question here (the system libraries keep some until exit).
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
TARVEX_STRESS_SECONDS=5 QT_QPA_PLATFORM=offscreen build-address/tests/tarvex_thread_tests
QT_QPA_PLATFORM=offscreen build-address/tests/probes/tarvex_probe_tests \
    --gtest_filter='ProbeExitTest.*'
