#!/bin/sh
# Sets up the machine, then builds and tests every preset:
#   native  the pure core with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz    a bounded libFuzzer run of every fuzz target of the pure core
#   win64   the 64-bit deliverables, their tests under Wine and static checks
#   win32   the 32-bit deliverables (the shipping build): the same tests under
#           Wine's 32-bit side, and the same static checks plus the 32-bit ones
# Every preset is built first (the Windows ones installed into dist/<preset>,
# which their tests check as well); then the tests run: native and fuzz in
# turn, then the two Windows presets' suites, side by side where the machine
# has 4 cores or more (each preset has its own Wine prefix), else in turn.
# On a machine that cannot run 32-bit programs (scripts/runs-32-bit.sh says
# why) the win32 preset is still built, installed and checked statically; its
# Wine tests (ctest label "wine") are skipped, named and counted as skipped.
# Ends with how long each stage took and one line "N passed, M failed, K
# skipped" over all presets; exits non-zero on any failure. Nothing skipped
# counts as passed.
set -u
cd "$(dirname "$0")/.."
started=$(date +%s)
scripts/setup.sh || exit 1
cores=$(nproc 2>/dev/null || echo 2)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
status=0
timings=""
skip_notes=""
skipped=0
built=""

note_time() { timings="${timings}$1: $(( $(date +%s) - $2 )) s
"; }

for preset in native fuzz win64 win32; do
    echo "=== build $preset ==="
    stage_started=$(date +%s)
    if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$cores"; }; then
        echo "build of $preset failed"
        status=1
        continue
    fi
    case "$preset" in
    win32 | win64)
        if ! cmake --install "build/$preset" --prefix "dist/$preset"; then
            echo "install of $preset failed"
            status=1
            continue
        fi
        ;;
    esac
    note_time "build $preset" "$stage_started"
    built="$built $preset"
done

# test_preset PRESET: runs its tests into $results/PRESET.log and writes
# "total bad" (or "none" when ctest gave no summary) to $results/PRESET.count.
test_preset() {
    preset=$1
    selection=""
    if [ "$preset" = win32 ] && [ -n "${left_out:-}" ]; then
        # Only the tests that start Wine are left out; every other check runs.
        selection="-LE wine"
    fi
    # shellcheck disable=SC2086 # the selection is two words or none
    ctest --preset "$preset" $selection >"$results/$preset.log" 2>&1
    summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$results/$preset.log" | tail -n 1)
    if [ -z "$summary" ]; then
        echo none >"$results/$preset.count"
    else
        echo "$summary" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2 \1/' >"$results/$preset.count"
    fi
}

left_out=""
case " $built " in
*" win32 "*)
    if ! why=$(scripts/runs-32-bit.sh); then
        left_out=$(ctest --preset win32 -N -L wine | sed -n 's/^Total Tests: *//p')
        left_out=${left_out:-0}
        echo "Skipping the $left_out Wine tests of win32: $why"
        skipped=$((skipped + left_out))
        skip_notes="skipped: the $left_out Wine tests of win32 (stage \"win32 under Wine\"), because $why
"
    fi
    ;;
esac

# Shows a preset's test output once its run is over.
report_preset() {
    echo "=== test $1 ==="
    cat "$results/$1.log"
}

for preset in native fuzz; do
    case " $built " in *" $preset "*) ;; *) continue ;; esac
    stage_started=$(date +%s)
    test_preset "$preset"
    report_preset "$preset"
    note_time "test $preset" "$stage_started"
done

windows=""
for preset in win64 win32; do
    case " $built " in *" $preset "*) windows="$windows $preset" ;; esac
done
if [ "$cores" -ge 4 ]; then
    stage_started=$(date +%s)
    pids=""
    for preset in $windows; do
        ( preset_started=$(date +%s); test_preset "$preset"
          echo "$(( $(date +%s) - preset_started ))" >"$results/$preset.seconds" ) &
        pids="$pids $!"
    done
    for pid in $pids; do wait "$pid"; done
    for preset in $windows; do
        report_preset "$preset"
        timings="${timings}test $preset (side by side): $(cat "$results/$preset.seconds" 2>/dev/null || echo "?") s
"
    done
    note_time "test win64 and win32 side by side, in all" "$stage_started"
else
    for preset in $windows; do
        stage_started=$(date +%s)
        test_preset "$preset"
        report_preset "$preset"
        note_time "test $preset" "$stage_started"
    done
fi

passed=0
failed=0
for preset in $built; do
    count=$(cat "$results/$preset.count" 2>/dev/null || echo none)
    if [ "$count" = none ]; then
        echo "ctest of $preset gave no summary"
        status=1
        continue
    fi
    total=${count% *}
    bad=${count#* }
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    [ "$bad" -eq 0 ] || echo "$preset: $bad of $total tests failed"
done
printf '%s' "$timings"
echo "wall time: $(( $(date +%s) - started )) s"
printf '%s' "$skip_notes"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || status=1
exit $status
