#!/bin/sh
# Sets up the machine, then builds and tests every preset:
#   native  the pure core with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz    a bounded libFuzzer run of every fuzz target of the pure core
#   win64   the 64-bit deliverables, their tests under Wine and static checks
#   win32   the 32-bit deliverables (the shipping build): the same tests under
#           Wine's 32-bit side, and the same static checks plus the 32-bit ones
# The deliverables of the two Windows presets are installed into dist/<preset>
# before their tests (which check a fresh install of their own as well).
# On a machine that cannot run 32-bit programs (scripts/runs-32-bit.sh says
# why) the win32 preset is still built, installed and checked statically; its
# Wine tests (ctest label "wine") are skipped, named and counted as skipped.
# Ends with one line "N passed, M failed, K skipped" over all presets; exits
# non-zero on any failure. Nothing skipped counts as passed.
set -u
cd "$(dirname "$0")/.."
started=$(date +%s)
scripts/setup.sh || exit 1
passed=0
failed=0
skipped=0
skip_notes=""
status=0
for preset in native fuzz win64 win32; do
    echo "=== $preset ==="
    preset_started=$(date +%s)
    if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j2; }; then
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
    selection=""
    if [ "$preset" = win32 ] && ! why=$(scripts/runs-32-bit.sh); then
        # Only the tests that start Wine are left out; every other check runs.
        selection="-LE wine"
        left_out=$(ctest --preset "$preset" -N -L wine | sed -n 's/^Total Tests: *//p')
        left_out=${left_out:-0}
        echo "Skipping the $left_out Wine tests of $preset: $why"
        skipped=$((skipped + left_out))
        skip_notes="${skip_notes}skipped: the $left_out Wine tests of $preset (stage \"$preset under Wine\"), because $why
"
    fi
    log=$(mktemp)
    # shellcheck disable=SC2086 # the selection is two words or none
    ctest --preset "$preset" $selection 2>&1 | tee "$log"
    echo "$preset: $(( $(date +%s) - preset_started )) s to build and test"
    summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
    if [ -z "$summary" ]; then
        echo "ctest of $preset gave no summary"
        status=1
    else
        total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
        bad=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
        passed=$((passed + total - bad))
        failed=$((failed + bad))
        [ "$bad" -eq 0 ] || status=1
    fi
    rm -f "$log"
done
echo "wall time: $(( $(date +%s) - started )) s"
printf '%s' "$skip_notes"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || status=1
exit $status
