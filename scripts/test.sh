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

# The end of a run while a ping and a web query wait on the network, under AddressSanitizer and
# UndefinedBehaviorSanitizer: any report fails the run.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_SANITIZE=ON \
    -DTARVEX_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(nproc)" --target tarvex_probe_tests
ASAN_OPTIONS=halt_on_error=1:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    QT_QPA_PLATFORM=offscreen build-asan/tests/probes/tarvex_probe_tests \
    --gtest_filter='ProbeExitTest.*'
