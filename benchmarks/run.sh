#!/bin/sh
# Benchmarks of the deliverables against their floors and the platform's own
# tools, side by side; medians of repeated runs. Writes docs/benchmarks.md.
#   benchmarks/run.sh [RUNS]     (default 5 runs of each measurement)
# Needs the win64 and win32 builds (scripts/demo.sh or the presets make them);
# installs each into dist/<target> first and measures the installed files. On a
# machine that cannot run 32-bit programs the win32 build's sizes are still
# listed and its timed measurements are left out, with the reason.
#
# A further measurement is a script benchmarks/bench-NAME.sh, called once for
# each target, win64 then win32, each in a Wine prefix of its own:
#   bench-NAME.sh PREFIX RUNS TARGET
# It prints its Markdown section (or nothing for a target it does not measure).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
for target in win64 win32; do
    if [ -d "build/$target" ]; then
        cmake --install "build/$target" --prefix "dist/$target" >/dev/null || exit 1
    fi
done
prefix="$root/build/bench/prefix"
tools/wine/prefix.sh up "$prefix"
drive_c="$prefix/drive_c"
wine() { tools/wine/run.sh "$prefix" "$@"; }
out="$root/build/bench/results.md"
mkdir -p "$root/build/bench"
: > "$out"

# Runs a command, prints "seconds peak-kB" (peak resident memory of the Wine process).
measure() {
    /usr/bin/time -f '%e %M' -o "$root/build/bench/time.txt" "$@" >/dev/null 2>&1 || true
    cat "$root/build/bench/time.txt"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

echo "## Sizes (stripped) and imported DLLs" >> "$out"
echo "" >> "$out"
echo "| File | Bytes | Goal | Imports |" >> "$out"
echo "|---|---|---|---|" >> "$out"
for target in win64 win32; do
    objdump=x86_64-w64-mingw32-objdump
    [ "$target" = win32 ] && objdump=i686-w64-mingw32-objdump
    for file in uninstall.exe setup-stub.exe Kestrova.dll; do
        path="dist/$target/$file"
        [ -f "$path" ] || continue
        goal=147456
        # The 64-bit build does not ship; it may carry its wider code up to 160 KB.
        [ "$target" = win64 ] && goal=163840
        [ "$file" = Kestrova.dll ] && goal=65536
        # The start of every setup file: 48 KB shipping, 56 KB for the 64-bit one.
        [ "$file" = setup-stub.exe ] && goal=$([ "$target" = win32 ] && echo 49152 || echo 57344)
        imports=$($objdump -p "$path" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
        echo "| $target/$file | $(stat -c %s "$path") | <= $goal | $imports |" >> "$out"
    done
done

echo "" >> "$out"
echo "## Deleting a tree of 20,000 files in 2,000 folders" >> "$out"
echo "" >> "$out"
echo "Wall-clock seconds of the whole Wine process (start-up included, alike for both sides)." >> "$out"
echo "" >> "$out"
ours_times=""; ours_mem=""; rd_times=""; rd_mem=""
for run in $(seq "$runs"); do
    for tool in ours rd; do
        tree="$drive_c/Program Files/BenchTree"
        rm -rf "$tree"
        python3 benchmarks/make_tree.py "$tree" 2000 20000 64
        sync
        if [ "$tool" = ours ]; then
            set -- $(measure tools/wine/run.sh "$prefix" "$root/dist/win64/uninstall.exe" -df 'C:\Program Files\BenchTree\')
            ours_times="$ours_times $1"; ours_mem="$ours_mem $2"
        else
            set -- $(measure tools/wine/run.sh "$prefix" cmd /c rd /s /q 'C:\Program Files\BenchTree')
            rd_times="$rd_times $1"; rd_mem="$rd_mem $2"
        fi
        left=$(find "$tree" 2>/dev/null | wc -l)
        [ "$left" -eq 0 ] || echo "warning: $tool left $left entries" >&2
    done
done
ours=$(echo $ours_times | tr ' ' '\n' | median)
rd=$(echo $rd_times | tr ' ' '\n' | median)
echo "| Tool | Median seconds ($runs runs) | Peak memory (kB) |" >> "$out"
echo "|---|---|---|" >> "$out"
echo "| uninstall.exe -df (DeleteFolderTree) | $ours | $(echo $ours_mem | tr ' ' '\n' | median) |" >> "$out"
echo "| cmd /c rd /s /q | $rd | $(echo $rd_mem | tr ' ' '\n' | median) |" >> "$out"
echo "" >> "$out"
echo "Ratio ours / rd: $(awk "BEGIN {printf \"%.2f\", $ours / $rd}") (goal: at most 1.00)" >> "$out"

# Further measurements append their own sections, for each target in its own
# prefix; the 32-bit build's only where this machine runs 32-bit programs.
prefix32="$root/build/bench/prefix-win32"
runs_32_bit=true
why_not_32_bit=$(scripts/runs-32-bit.sh) || runs_32_bit=false
$runs_32_bit && tools/wine/prefix.sh up "$prefix32"
for target in win64 win32; do
    if [ ! -f "dist/$target/Kestrova.dll" ] || [ ! -d "build/$target" ]; then
        echo "warning: no $target build; its benchmarks are left out" >&2
        continue
    fi
    if [ "$target" = win32 ] && ! $runs_32_bit; then
        echo "warning: the win32 benchmarks are left out: $why_not_32_bit" >&2
        { echo ""; echo "The 32-bit build's measurements are left out of this run: $why_not_32_bit."; } >> "$out"
        continue
    fi
    target_prefix=$prefix
    [ "$target" = win32 ] && target_prefix=$prefix32
    for extra in benchmarks/bench-*.sh; do
        [ -x "$extra" ] && "$extra" "$target_prefix" "$runs" "$target" >> "$out"
    done
done

$runs_32_bit && tools/wine/prefix.sh down "$prefix32"
tools/wine/prefix.sh down "$prefix"
{
    echo "# Benchmarks"
    echo ""
    echo "Measured by \`benchmarks/run.sh $runs\` on $(date -u +%Y-%m-%d), Wine $(/usr/lib/wine/wine64 --version), $(nproc) cores,"
    echo "all in one run. The 64-bit build runs in one Wine prefix, the 32-bit build (the shipping target) in a"
    echo "prefix of its own. Medians of $runs runs; the sides of each comparison alternate within each run, and the"
    echo "ratio is the figure that counts."
    echo ""
    cat "$out"
} > docs/benchmarks.md
cat docs/benchmarks.md
