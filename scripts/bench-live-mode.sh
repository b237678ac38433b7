#!/usr/bin/env bash
# Builds bench_live_mode (release preset) and runs it on a virtual X server (Xvfb), so that the
# program's windows really paint and go to a display. Installs what it needs first.
# Arguments go to the benchmark, e.g.:
#   scripts/bench-live-mode.sh --rounds 3 --frames 60 --views 0,3 --lines tcp
#   scripts/bench-live-mode.sh --rounds 1 --load 2     # two busy processes beside it
# VARNEK_BUILD_DIR=<dir> uses an already configured Release build directory instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
build="${VARNEK_BUILD_DIR:-build/release}"
if [ -z "${VARNEK_BUILD_DIR:-}" ]; then
  cmake --preset release >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target bench_live_mode

# A screen larger than the main window and the side-view window together, 24-bit colour as
# on a desktop (xvfb-run's default screen is 640x480 at 8 bits).
unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/bench_live_mode" "$@"
