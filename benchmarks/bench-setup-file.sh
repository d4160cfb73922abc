#!/bin/sh
# The sample package's setup file (package-make.exe's output) installed with
# -silent, against uninstall.exe -install -silent from the unpacked package
# folder: the cost of the one file (reading and checking its archive,
# extracting it into the private folder, removing that folder). Both install
# over the install before, in turn (farm-bench --vs), in the same prefix.
# Prints a Markdown section.
#   bench-setup-file.sh PREFIX RUNS TARGET
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=$1
runs=$2
target=$3
drive_c="$prefix/drive_c"
package="$root/build/$target/fixtures/package"
[ -d "$package" ] && [ -f "dist/$target/package-make.exe" ] || exit 0
rm -rf "$drive_c/BenchSetupFile" && mkdir -p "$drive_c/BenchSetupFile"
cp -R "$package" "$drive_c/BenchSetupFile/package"
cp "dist/$target/uninstall.exe" "$drive_c/BenchSetupFile/package/"
tools/wine/run.sh "$prefix" "$root/dist/$target/package-make.exe" 'C:\BenchSetupFile\package' \
    'C:\BenchSetupFile\SampleBarSetup.exe' </dev/null >"$root/build/bench/setup-file-make.txt" 2>&1 ||
    { echo "package-make.exe failed: $(cat "$root/build/bench/setup-file-make.txt")" >&2; exit 1; }
# The installed page is opened by neither side (-silent).
result=$(farm-bench -n "$runs" --timeout 600 --vs "tools/wine/run.sh $prefix 'C:\BenchSetupFile\package\uninstall.exe' -install -silent" \
    -- tools/wine/run.sh "$prefix" 'C:\BenchSetupFile\SampleBarSetup.exe' -silent 2>&1)
echo "## The sample package as one setup file against its install from the unpacked folder ($target)"
echo ""
echo "The sample package ($(stat -c %s "$drive_c/BenchSetupFile/SampleBarSetup.exe") bytes as one setup file),"
echo "installed with \`-silent\` over the install before; goal: the setup file within 1.2 times the folder's install."
echo "farm-bench, $runs runs of each side in turn (A: the setup file, B: \`uninstall.exe -install\` from the folder):"
echo ""
echo '```'
printf '%s\n' "$result"
echo '```'
echo ""
