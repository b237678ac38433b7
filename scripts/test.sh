#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: in the release build and in the
# build with AddressSanitizer and UndefinedBehaviorSanitizer; then runs each fuzz target for
# 15 s. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=$(nproc)
for preset in release asan; do
  echo "== ${preset}: configure and build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "== ${preset}: tests"
  ctest --preset "${preset}" -j "${jobs}"
done

# Every reader of outside input under libFuzzer, briefly, from its seed corpus.
bash scripts/fuzz.sh 15
