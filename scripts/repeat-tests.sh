#!/bin/bash
# Runs chosen tests of one or more built presets N times, to show that they
# pass every time:
#   scripts/repeat-tests.sh N PRESETS [ctest arguments...]
# PRESETS is one preset or several joined by commas (win64,win32): several run
# side by side, each in its own Wine prefix, each repeating its own runs in
# turn. Every run prints one line (preset, run, passed or failed, seconds, and
# the failed tests); a failed run's whole output stays in
# build/<preset>/repeat-<run>.log. Ends with one line per preset and exits
# non-zero when any run failed. The presets must be built (and the Windows
# ones installed into dist/) beforehand, as scripts/test.sh does.
#   scripts/repeat-tests.sh 5 win64,win32 -R fault_matrix
#   scripts/repeat-tests.sh 2 win64,win32 -L wine
set -u
cd "$(dirname "$0")/.."
if [ $# -lt 2 ] || ! [ "$1" -gt 0 ] 2>/dev/null; then
    echo "usage: scripts/repeat-tests.sh N PRESETS [ctest arguments...]" >&2
    exit 2
fi
runs=$1
IFS=, read -r -a presets <<<"$2"
shift 2

repeat_preset() {
    local preset=$1 failures=0 run
    shift
    for run in $(seq 1 "$runs"); do
        local log="build/$preset/repeat-$run.log" started
        started=$(date +%s)
        if ctest --preset "$preset" "$@" >"$log" 2>&1; then
            echo "$preset run $run/$runs: passed in $(( $(date +%s) - started )) s"
            rm -f "$log"
        else
            failures=$((failures + 1))
            local failed
            failed=$(sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*\((.*)\)$/\1 (\2)/p' "$log" | tr '\n' ' ')
            echo "$preset run $run/$runs: FAILED in $(( $(date +%s) - started )) s: ${failed:-see the log} ($log)"
        fi
    done
    echo "$preset: $((runs - failures)) of $runs runs passed"
    [ "$failures" -eq 0 ]
}

for preset in "${presets[@]}"; do
    if [ ! -f "build/$preset/CTestTestfile.cmake" ]; then
        echo "preset $preset is not built (build/$preset)" >&2
        exit 2
    fi
done
pids=()
for preset in "${presets[@]}"; do
    repeat_preset "$preset" "$@" &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
exit $status
