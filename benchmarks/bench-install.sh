#!/bin/sh
# Install of a package of 2,000 files (50 MB) against the floor, a bare CopyFile
# loop over the same files into the same folder (benchmarks/copy_floor.cpp),
# and against xcopy; the floor once more with the per-file steps the install
# adds (an attribute check of the target, a profile read of the file's
# FileList value), each timed on its own. Side by side in the same prefix,
# alternating within each run. Prints a Markdown section.
#   bench-install.sh PREFIX RUNS [TARGET]     TARGET: win64 (default) or win32
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=$1
runs=$2
target=${3:-win64}
drive_c="$prefix/drive_c"
work="$root/build/bench/install-$target"
rm -rf "$work"
mkdir -p "$work"
floor="$root/build/$target/benchmarks/copy_floor.exe"
if [ "$target" = win32 ]; then
    program_files='Program Files (x86)'
    xcopy='C:\windows\syswow64\xcopy.exe'
else
    program_files='Program Files'
    xcopy='C:\windows\system32\xcopy.exe'
fi
install_folder="$drive_c/$program_files/BenchBar"
cache="C:\\$program_files\\BenchBar\\Cache"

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
cp "$root/dist/$target/uninstall.exe" "$package/"

# measure SIDE COMMAND...: appends "SIDE SECONDS PEAK_KB" to $work/times, the
# program's own output to $work/SIDE.out.
measure() {
    side=$1
    shift
    rm -rf "$install_folder" "$drive_c/BenchCopy"
    mkdir -p "$install_folder"
    sync
    /usr/bin/time -f '%e %M' -o "$work/time.txt" tools/wine/run.sh "$prefix" "$@" </dev/null >"$work/out.txt" 2>&1 || true
    echo "$side $(cat "$work/time.txt")" >>"$work/times"
    tr -d '\r' <"$work/out.txt" >>"$work/$side.out"
}
copied() { find "$1" -type f 2>/dev/null | wc -l; }

# side SIDE: measures one side and checks that it copied the whole package.
side() {
    case $1 in
    install)
        measure install 'C:\BenchPackage\uninstall.exe' -install -noregister
        [ "$(copied "$install_folder/Cache")" -eq 2000 ] || echo "warning: the install copied $(copied "$install_folder/Cache") files" >&2
        ;;
    floor)
        measure floor "$floor" 'C:\BenchPackage' "$cache"
        [ "$(copied "$install_folder/Cache")" -eq 2003 ] || echo "warning: the floor copied $(copied "$install_folder/Cache") files" >&2
        ;;
    steps) measure steps "$floor" 'C:\BenchPackage' "$cache" attributes 'profile=C:\BenchPackage\toolbar.ini' ;;
    xcopy)
        measure xcopy "$xcopy" 'C:\BenchPackage' 'C:\BenchCopy' /E /I /Y /Q
        [ "$(copied "$drive_c/BenchCopy")" -eq 2003 ] || echo "warning: xcopy copied $(copied "$drive_c/BenchCopy") files" >&2
        ;;
    esac
}

# Every run measures each side once; the side that goes first moves on by one
# each run, so that none always follows the same other.
order="install floor steps xcopy"
for run in $(seq "$runs"); do
    for name in $order; do side "$name"; done
    order="${order#* } ${order%% *}"
done
rm -rf "$install_folder" "$drive_c/BenchCopy" "$package"
tools/wine/run.sh "$prefix" reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\BenchBar' /f </dev/null >/dev/null 2>&1 || true
tools/wine/run.sh "$prefix" reg delete 'HKCU\Software\BenchBar' /f </dev/null >/dev/null 2>&1 || true

median() { sort -n | awk '{a[NR] = $1} END {if (NR) print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }
# column SIDE N: the median of column N of SIDE's lines.
column() { awk -v side="$1" -v n="$2" '$1 == side {print $n}' "$work/times" | median; }
# step STEP: the median milliseconds that the floor with the install's steps spent in STEP.
step() { awk -v step="$1" '{for (i = 1; i < NF; ++i) if ($i == step) print $(i + 1)}' "$work/steps.out" | median; }
# ratio_within_runs A B: A's seconds / B's seconds within each run (the N-th
# line of each side is its N-th run), the median of those ratios.
ratio_within_runs() {
    awk -v a="$1" -v b="$2" '$1 == a {x[++na] = $2} $1 == b {y[++nb] = $2}
        END {for (i = 1; i <= na && i <= nb; ++i) print x[i] / y[i]}' "$work/times" |
        median | awk '{printf "%.2f", $1}'
}

install=$(column install 2)
floor_s=$(column floor 2)
steps_s=$(column steps 2)
xcopy_s=$(column xcopy 2)
echo ""
echo "## Installing a package of 2,000 files, 50 MB ($target)"
echo ""
echo "Wall-clock seconds of the whole Wine process (start-up included, alike for every side) and its peak"
echo "resident memory; medians of $runs runs, the sides in turn within each run (the one going first moves on"
echo "by one each run); the ratios are medians of the ratios within each run. The floor copies the same"
echo "files with a bare CopyFile loop into the install's own Cache folder. The second floor line adds the two"
echo "per-file steps an install would take if it looked for an earlier copy of each file and read each file's"
echo "FileList value on its own; the install takes neither on a first install (it reads the section once, and"
echo "a Cache it has just made holds no earlier copy), which is what brings it to its floor."
echo ""
echo "| Side | Median seconds | Peak memory (kB) |"
echo "|---|---|---|"
echo "| uninstall.exe -install -noregister | $install | $(column install 3) |"
echo "| floor: CopyFile loop | $floor_s | $(column floor 3) |"
echo "| floor + attribute check + profile read per file (for comparison) | $steps_s | $(column steps 3) |"
echo "| xcopy /E /I /Y /Q of the same package | $xcopy_s | $(column xcopy 3) |"
echo ""
echo "Install / floor: $(ratio_within_runs install floor) (goal: at most 1.10). Install / xcopy: $(ratio_within_runs install xcopy)."
echo "Install / floor with both per-file steps: $(ratio_within_runs install steps)."
echo ""
echo "Time inside the floor with both steps, all 2,003 files together (median ms): CopyFile $(step copy_ms),"
echo "GetFileAttributes of the target before the copy $(step attributes_ms), GetPrivateProfileString of the"
echo "file's FileList value $(step profile_ms)."
