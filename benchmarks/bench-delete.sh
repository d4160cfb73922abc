#!/bin/sh
# DeleteFolderTree, which opens every entry and checks where it leads before
# deleting it through that handle, against the bare walk (FindFirstFile +
# DeleteFile + RemoveDirectory, nothing else) and against cmd's rd /s /q, on
# the same tree of 4,000 files in 400 folders, taken in turn within each round.
# Prints a Markdown section.
#   bench-delete.sh PREFIX RUNS [TARGET]
set -eu
cd "$(dirname "$0")/.."
prefix=$1
runs=$2
target=${3:-win64}
program_files='Program Files'
[ "$target" = win32 ] && program_files='Program Files (x86)'
files=4000
folders=400
bench=build/$target/benchmarks/delete_bench.exe
rm -rf "$prefix/drive_c/$program_files/BenchDelete"
out=$(tools/wine/run.sh "$prefix" "$bench" "C:\\$program_files\\BenchDelete" "$files" "$folders" "$runs" </dev/null | tr -d '\r')
value() { printf '%s\n' "$out" | awk -v key="$1" '$1 == key { print $2 }'; }
echo ""
echo "## Deleting a tree of 4,000 files in 400 folders: the checked walk against its floor and rd ($target)"
echo ""
echo "One process; each round builds the tree anew before each of the three deletions, and the three take"
echo "turns going first. Times are the deletion alone (for rd: starting cmd and waiting for it), medians"
echo "of $runs rounds; the ratios are medians of the ratios within each round, whose three deletions ran"
echo "under alike load."
echo ""
echo "| Way | Median seconds |"
echo "|---|---|"
echo "| DeleteFolderTree (open, final path, delete through the handle) | $(value tree) |"
echo "| Bare walk: FindFirstFile + DeleteFile + RemoveDirectory | $(value floor) |"
echo "| cmd /c rd /s /q | $(value rd) |"
echo ""
echo "Ratio DeleteFolderTree / bare walk: $(value tree/floor) (goal: at most 1.50)"
echo "Ratio DeleteFolderTree / rd: $(value tree/rd) (goal: at most 0.20)"
