#!/usr/bin/env bash
# Builds the Debian package of the programs (varnek, varnek-sim, varnek-cli, varnek-passwd,
# the desktop entry and its icon) in a Release build for /usr, and prints where it is.
# Install it with:  apt install ./build/package/varnek_6.4_amd64.deb
# VARNEK_PACKAGE_DIR=<dir> builds in another directory.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
build="${VARNEK_PACKAGE_DIR:-build/package}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVARNEK_BUILD_TESTS=OFF -DVARNEK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
ls -1 "$build"/*.deb
