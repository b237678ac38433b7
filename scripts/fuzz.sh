#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every target for SECONDS (default 60) from a copy of its
# seed corpus in fuzz/corpus/, with its options (fuzz/<target>.options) and dictionary
# (fuzz/dict/<target>.dict). Exits non-zero when any target finds something: a crash, a
# sanitizer report, a failed property, an input slower than its time-out or a reader that is
# not linear. The inputs that show it are kept in build/fuzz/findings/<target>/.
#
#   scripts/fuzz.sh [SECONDS]
#   FUZZ_RUNS=N           run N inputs per target instead of SECONDS
#   FUZZ_TARGETS="a b"    only these targets (names as in fuzz/corpus/)
#   FUZZ_JOBS=2           targets run at the same time (default 1)
#   FUZZ_BUILD_JOBS=N     compile jobs (default 2)
# Only the targets that run are built.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
runs=${FUZZ_RUNS:-}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-$(ls fuzz/corpus)}

echo "== fuzz: configure and build"
cmake --preset fuzz >/dev/null
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-2}" --target "${build_targets[@]}"

bin=build/fuzz/fuzz
findings=build/fuzz/findings
# Corpora grow while fuzzing: they are copied, so the repository stays as it is. The readers'
# scratch files go to memory when it can be had (the atomic saves sync every file).
work=$(mktemp -d "${TMPDIR:-/tmp}/varnek-fuzz.XXXXXX")
scratch_base=/dev/shm
[ -d "$scratch_base" ] && [ -w "$scratch_base" ] || scratch_base=$work
scratch=$(mktemp -d "$scratch_base/varnek-fuzz-scratch.XXXXXX")
trap 'rm -rf "$work" "$scratch"' EXIT

# A smaller quarantine than the default 256 MB keeps the memory of freed buffers warm: the
# targets run about twice as fast, and use-after-free is still found within 16 MB of reuse.
export ASAN_OPTIONS="quarantine_size_mb=16:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
    local t=$1
    local args=()
    mkdir -p "$work/$t" "$scratch/$t" "$findings/$t"
    cp -r "fuzz/corpus/$t" "$work/$t/corpus"
    if [ -f "fuzz/$t.options" ]; then
        while IFS='=' read -r key value; do
            key=$(echo "$key" | tr -d '[:space:]')
            value=$(echo "$value" | tr -d '[:space:]')
            [ -n "$key" ] && [ -n "$value" ] && args+=("-$key=$value")
        done < <(grep -E '^[a-z_]+ *=' "fuzz/$t.options")
    fi
    [ -f "fuzz/dict/$t.dict" ] && args+=("-dict=fuzz/dict/$t.dict")
    if [ -n "$runs" ]; then args+=("-runs=$runs"); else args+=("-max_total_time=$seconds"); fi
    local start end status=0 limit=$((seconds + 600))
    [ -n "$runs" ] && limit=$((4 * 3600))
    start=$(date +%s)
    # The time limit also catches a target that hangs outside libFuzzer's own input time-out.
    TMPDIR="$scratch/$t" timeout --signal=KILL "$limit" \
        "$bin/fuzz_$t" "${args[@]}" -print_final_stats=1 -artifact_prefix="$findings/$t/" \
        "$work/$t/corpus" >"$work/$t.log" 2>&1 || status=$?
    end=$(date +%s)
    local execs
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log" | tail -1)
    printf '%s %s %s %s\n' "$t" "${execs:-0}" "$((end - start))" "$status" >"$work/$t.result"
    if [ "$status" -ne 0 ]; then
        echo "== fuzz: $t FAILED (exit $status); last lines of its log:"
        tail -40 "$work/$t.log"
    fi
}

if [ -n "$runs" ]; then budget="$runs inputs"; else budget="$seconds s"; fi
echo "== fuzz: $(echo "$targets" | wc -w) targets, $budget each, $jobs at a time"
for t in $targets; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_one "$t" &
done
wait

failed=0
# "linear": the largest growth of a reader's time for 8 times the input in the check at start
# (8 for a linear reader; the check fails above 24).
printf '%-18s %12s %8s %8s %7s  %s\n' target executions seconds exec/s linear result
for t in $targets; do
    read -r name execs secs status <"$work/$t.result"
    result=ok
    if [ "$status" -ne 0 ]; then result="FINDING (see $findings/$t/)"; failed=1; fi
    linear=$(sed -n 's/^linear time, .* bytes \([0-9.]*\) ms, .* bytes \([0-9.]*\) ms$/\1 \2/p' "$work/$t.log" |
        awk '$1 > 0 && $2 >= 20 { r = $2 / $1; if (r > m) m = r } END { printf (m > 0 ? "x%.1f" : "-"), m }')
    printf '%-18s %12s %8s %8s %7s  %s\n' "$name" "$execs" "$secs" "$((execs / (secs > 0 ? secs : 1)))" \
        "$linear" "$result"
done
exit "$failed"
