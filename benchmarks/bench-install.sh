#!/bin/sh
# Install of a package of 2,000 files (50 MB) against a plain xcopy of the same
# files, side by side in the same prefix. Prints a Markdown section.
#   bench-install.sh PREFIX RUNS
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=$1
runs=$2
drive_c="$prefix/drive_c"
work="$root/build/bench"
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
    cat "$work/time.txt"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# The package: 2,000 files of 25,600 bytes, named so that all fit the list of FileList keys.
package="$drive_c/BenchPackage"
rm -rf "$package"
mkdir -p "$package"
python3 - "$package" <<'PY'
import os, sys
root = sys.argv[1]
names = ["a%04d.b" % i for i in range(2000)]
block = os.urandom(25600)
for name in names:
    with open(os.path.join(root, name), "wb") as out:
        out.write(block)
with open(os.path.join(root, "toolbar.ini"), "w", newline="\r\n") as ini:
    ini.write("[Main]\nModuleKey=BenchBar\nBarName=Bench Bar\nDllName=BenchBar.dll\n\n[FileList]\n")
    for name in names:
        ini.write(name + "=\n")
with open(os.path.join(root, "BenchBar.dll"), "wb") as out:
    out.write(b"MZ" + b"\0" * 1022)
PY
cp "$root/dist/win64/uninstall.exe" "$package/"

ours_t=""; ours_m=""; xcopy_t=""; xcopy_m=""
for run in $(seq "$runs"); do
    rm -rf "$drive_c/Program Files/BenchBar" "$drive_c/BenchCopy"
    sync
    set -- $(measure tools/wine/run.sh "$prefix" 'C:\BenchPackage\uninstall.exe' -install -noregister)
    ours_t="$ours_t $1"; ours_m="$ours_m $2"
    copied=$(find "$drive_c/Program Files/BenchBar/Cache" -type f | wc -l)
    [ "$copied" -eq 2000 ] || echo "warning: the install copied $copied files" >&2
    sync
    set -- $(measure tools/wine/run.sh "$prefix" xcopy 'C:\BenchPackage' 'C:\BenchCopy' /E /I /Y /Q)
    xcopy_t="$xcopy_t $1"; xcopy_m="$xcopy_m $2"
done
rm -rf "$drive_c/Program Files/BenchBar" "$drive_c/BenchCopy" "$package"
tools/wine/run.sh "$prefix" reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\BenchBar' /f >/dev/null 2>&1 || true
tools/wine/run.sh "$prefix" reg delete 'HKCU\Software\BenchBar' /f >/dev/null 2>&1 || true

ours=$(echo $ours_t | tr ' ' '\n' | median)
xcopy=$(echo $xcopy_t | tr ' ' '\n' | median)
echo ""
echo "## Installing a package of 2,000 files (50 MB)"
echo ""
echo "| Tool | Median seconds ($runs runs) | Peak memory (kB) |"
echo "|---|---|---|"
echo "| uninstall.exe -install -noregister | $ours | $(echo $ours_m | tr ' ' '\n' | median) |"
echo "| xcopy /E /I /Y /Q of the same package | $xcopy | $(echo $xcopy_m | tr ' ' '\n' | median) |"
echo ""
echo "Ratio install / xcopy: $(awk "BEGIN {printf \"%.2f\", $ours / $xcopy}") (goal: at most 1.20)"
