#!/bin/bash
# Builds the screenshot tool and draws the main window into docs/screenshot.png, and with the
# extended view on into docs/screenshot-extended.png.
# Usage: scripts/screenshot.sh [build dir]   (default: build)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}

"$ROOT/scripts/deps.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j2 --target screenshot
cd "$ROOT"
QT_QPA_PLATFORM=offscreen "$BUILD/tools/screenshot" docs/screenshot.png
QT_QPA_PLATFORM=offscreen "$BUILD/tools/screenshot" docs/screenshot-extended.png --extended
