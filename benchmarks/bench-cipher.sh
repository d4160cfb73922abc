#!/bin/sh
# The component's cipher methods, called as the browser calls them, against the
# floor (the same CryptoAPI work written bare on a provider context acquired
# once) and against the per-call pattern (a provider context acquired and
# released for every call). Prints a Markdown section.
#   bench-cipher.sh PREFIX RUNS [TARGET]     TARGET: win64 (default) or win32
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=$1
runs=$2
target=${3:-win64}
work="$root/build/bench/cipher-$target"
rm -rf "$work"
mkdir -p "$work"
bench="$root/build/$target/tests/component/cipher_bench.exe"
dll=$(tools/wine/run.sh "$prefix" winepath -w "$root/dist/$target/Kestrova.dll" </dev/null 2>/dev/null | tr -d '\r')
text_calls=2000
file_calls=100

# Runs the benchmark program: its lines ("encrypt component NS") go to
# $work/times as "RUN SIDES KIND encrypt component NS", its peak resident
# memory to $work/memory as "SIDES KIND kB".
bench() {
    if ! /usr/bin/time -f '%M' -o "$work/time.txt" tools/wine/run.sh "$prefix" "$bench" "$dll" "$@" \
        </dev/null >"$work/out.txt" 2>&1; then
        echo "cipher_bench $* failed: $(tr -d '\r' <"$work/out.txt")" >&2
        exit 1
    fi
    tr -d '\r' <"$work/out.txt" | awk -v run="$run" -v sides="$1" -v kind="$2" '{print run, sides, kind, $0}' >>"$work/times"
    echo "$1 $2 $(cat "$work/time.txt")" >>"$work/memory"
}

for run in $(seq "$runs"); do
    # Component and floor one call each in turn, in one process.
    bench all text $text_calls
    bench all file $file_calls
    # Each side alone: its peak memory, and the per-call pattern where no other
    # context is held (as in a browser with no other CryptoAPI user).
    for side in component floor per-call; do
        calls=$text_calls
        [ "$side" = per-call ] && calls=200
        bench "$side" text $calls
        bench "$side" file 20
    done
done

# median KIND OPERATION SIDES SIDE: the median over the runs of the per-run medians, in ms.
median() {
    awk -v kind="$1" -v op="$2" -v sides="$3" -v side="$4" \
        '$2 == sides && $3 == kind && $4 == op && $5 == side {print $6 / 1e6}' "$work/times" |
        sort -n | awk '{a[NR] = $1} END {if (NR) print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2)}'
}
memory() {
    awk -v sides="$1" -v kind="$2" '$1 == sides && $2 == kind {print $3}' "$work/memory" |
        sort -n | awk '{a[NR] = $1} END {if (NR) print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2)}'
}
# ratio_within_runs KIND OPERATION: component / floor within each run (the two
# alternated in one process, under alike load), the median of those ratios.
ratio_within_runs() {
    awk -v kind="$1" -v op="$2" '$2 == "all" && $3 == kind && $4 == op && $5 == "component" {c[$1] = $6}
        $2 == "all" && $3 == kind && $4 == op && $5 == "floor" {f[$1] = $6}
        END {for (run in c) if (f[run] > 0) print c[run] / f[run]}' "$work/times" |
        sort -n | awk '{a[NR] = $1} END {if (NR) printf "%.2f", (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2)}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (a / b < 10 ? "%.2f" : "%.0f"), a / b}'; }
ms() { awk -v v="$1" 'BEGIN {printf (v < 0.1 ? "%.4f" : "%.3f"), v}'; }

echo ""
echo "## Cipher calls through the component ($target)"
echo ""
echo "The component's methods called as the browser calls them (NSGetModule, factory, vtable, results freed"
echo "with NS_Free), against the floor: the same MD5, RC4 key and encryption written bare on a provider"
echo "context acquired once, the result handed over in the browser's heap; and against the per-call pattern"
echo "the component followed before, which acquires and releases a provider context for every call."
echo "Component and floor alternate call by call in one process ($text_calls text calls, $file_calls file calls"
echo "of each side per run, the per-call pattern every 8th turn while the other two hold their contexts);"
echo "the per-call pattern alone runs in a process where nothing else holds a context. Times are medians over"
echo "$runs runs of the per-run medians; component / floor is the median of the ratios within each run, whose"
echo "two sides ran under alike load (component and floor take turns going first)."
echo ""
echo "Goals: component / floor at most 1.20 on every line; per-call alone / component 100 or more for the"
echo "text calls. For a 100 KB file the file's own reading and writing takes longer than a hundredth of a"
echo "context's acquisition, so no implementation could reach 100 there; the figure is given without a goal."
echo ""
echo "| Operation | Component (ms) | Floor (ms) | Component / floor | Per-call, other context held (ms) | Per-call alone (ms) | Per-call alone / component |"
echo "|---|---|---|---|---|---|---|"
for operation in "encrypt text EncryptString" "decrypt text DecryptString" \
    "encrypt file EncryptFile,_100_KB" "decrypt file DecryptFile,_100_KB"; do
    set -- $operation
    component=$(median "$2" "$1" all component)
    floor=$(median "$2" "$1" all floor)
    held=$(median "$2" "$1" all per-call)
    alone=$(median "$2" "$1" per-call per-call)
    echo "| $(echo "$3" | tr _ ' ') | $(ms "$component") | $(ms "$floor") | $(ratio_within_runs "$2" "$1") | $(ms "$held") | $(ms "$alone") | $(ratio "$alone" "$component") |"
done
echo ""
echo "Peak resident memory of a Wine process running one side alone (kB; Wine's own share included):"
echo ""
echo "| Side | Text calls | File calls |"
echo "|---|---|---|"
for side in component floor per-call; do
    echo "| $side | $(memory "$side" text) | $(memory "$side" file) |"
done
