#!/bin/sh
# The main job, shown end to end under Wine in a throwaway prefix: builds the
# shipping 32-bit target and installs it into dist/win32, then runs the
# installed files as a user would. DEMO_TARGET=win64 shows the 64-bit build
# instead, and so does a machine that cannot run 32-bit programs (it says why
# at the top; DEMO_TARGET=win32 there stops with that reason); DEMO_PRESETS names further presets to build (and, for win32 and
# win64, install into dist/) beside it.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
target=${DEMO_TARGET:-win32}
case "$target" in
win32 | win64) ;;
*) echo "DEMO_TARGET is win32 or win64, not $target" >&2; exit 2 ;;
esac
scripts/setup.sh
# The shipping build is a 32-bit program; where this machine cannot run one,
# the demo shows the 64-bit build, or stops when the 32-bit one was asked for.
if [ "$target" = win32 ] && ! why=$(scripts/runs-32-bit.sh); then
    if [ -n "${DEMO_TARGET:-}" ]; then
        echo "The win32 demo cannot run on this machine: $why." >&2
        echo "DEMO_TARGET=win64 bash scripts/demo.sh shows the 64-bit build." >&2
        exit 1
    fi
    echo "This machine cannot run 32-bit programs: $why."
    echo "So this demo shows the 64-bit build (dist/win64) in place of the shipping 32-bit one."
    echo
    target=win64
fi
case "$target" in
win32) view=/reg:32 ;;
win64) view=/reg:64 ;;
esac
log="$root/build/demo-build.log"
mkdir -p "$root/build"
for preset in "$target" ${DEMO_PRESETS:-}; do
    install=true
    case "$preset" in
    win32 | win64) install="cmake --install build/$preset --prefix dist/$preset" ;;
    esac
    if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j2 && $install; } >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "The $preset build failed (whole log: $log)."
        exit 1
    fi
done
dist="$root/dist/$target"
build="$root/build/$target"
echo "Built and installed ($target):"
ls -l "$dist" | sed 's/^/  /'

prefix="$root/build/demo/prefix"
tools/wine/prefix.sh up "$prefix"
run() { tools/wine/run.sh "$prefix" "$@"; }
drive_c="$prefix/drive_c"
# Lists a tree as paths relative to the drive, links marked with "@".
list() { (cd "$drive_c" && find "$@" \( -type l -printf '%p@\n' \) -o -print | sort); }
# The Program Files folder that the setup program of this target is shown
# (C:\Program Files (x86) for a 32-bit program), as the system answers, and
# the same folder relative to drive_c.
program_files=$(run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion' /v ProgramFilesDir $view |
    tr -d '\r' | sed -n 's/^ *ProgramFilesDir *REG_SZ *//p')
program_files_here=$(printf '%s' "${program_files#?:\\}" | tr '\\' /)
echo "Program Files folder of the $target setup program: $program_files"

# --- Deferred deletion: "uninstall -df <folder>" as Windows runs it at the next start
echo
echo "=== uninstall.exe -df: deleting a program folder ==="
demo="$program_files_here/DemoBar"
mkdir -p "$drive_c/$demo/Cache/skins" "$drive_c/$demo/locked" "$drive_c/users/demo-data"
echo data > "$drive_c/users/demo-data/letters.txt"
for f in DemoBar.dll toolbar.ini Cache/skins/blue.css Cache/logo.ico locked/readonly.txt; do echo x > "$drive_c/$demo/$f"; done
chmod a-w "$drive_c/$demo/locked/readonly.txt"
ln -s "$drive_c/users/demo-data" "$drive_c/$demo/link-to-user-data"
before=$(list "$demo" users/demo-data)
run "$dist/uninstall.exe" -df "$program_files\\DemoBar\\"
after=$(list "$demo" users/demo-data)
echo "Deleted:"
printf '%s\n' "$before" | grep -vxF -e "$(printf '%s\n' "$after")" | sed 's/^/  - /' || true
echo "Kept (a read-only file and its folders; a link is never followed, so the folder it points to is untouched):"
printf '%s\n' "$after" | sed 's/^/  + /'

echo
echo "=== uninstall.exe -df refuses a folder outside the program folders ==="
run "$dist/uninstall.exe" -df "C:\\users\\demo-data\\"
echo "C:\\users\\demo-data after the refused request:"
list users/demo-data | sed 's/^/  + /'
chmod u+w "$drive_c/$demo/locked/readonly.txt"

# --- Install
scripts/demo-install.sh "$prefix" "$dist" "$build"
# --- One setup file: the maker's build and the parent's double-click (installs over the install above)
scripts/demo-setup-file.sh "$prefix" "$dist" "$build"

# --- Uninstall, as a parent does it from the list of installed programs
echo
echo "=== uninstall.exe -uninstall -prompt: the supervisor removes the toolbar ==="
# The shell's handler of web addresses is the demo browser too (it opens the farewell page).
run reg add 'HKCR\http\shell\open\command' /ve /d '"C:\DemoBrowser\browser.exe" "%1"' /f >/dev/null 2>&1
run "$build/tools/demo/uninstall_demo.exe" SampleBar "demo-parent-42" | tr -d '\r'
sleep 2
echo "Pages the browser was asked to open:"
sed 's/^/  /' "$drive_c/DemoBrowser/recorder.log" 2>/dev/null | tr -d '\r' || true
echo "Left in $program_files\\SampleBar\\ until the next start (Cache is gone):"
(cd "$drive_c/$program_files_here/SampleBar" && find . -mindepth 1 | sed 's|^\./|  |' | sort)

echo
echo "=== The next system start (the system's own deletion runs at boot, whoever logs on) ==="
run wineboot -r
if [ -d "$drive_c/$program_files_here/SampleBar" ]; then
    echo "$program_files\\SampleBar\\ is still there:"
    (cd "$drive_c/$program_files_here/SampleBar" && find . | sed 's/^/  /')
else
    echo "$program_files\\SampleBar\\ is gone; $program_files holds:"
    ls "$drive_c/$program_files_here" | sed 's/^/  /'
fi
# No copy of the program was left in the temporary folder to run at a logon.
temporary_copy() { (cd "$drive_c" && find users -path '*/Temp/*' \( -name uninstall.exe -o -name 'kdf*.tmp' \) | head -n 1); }
left=$(temporary_copy)
echo "A copy of the setup program in the temporary folder: ${left:-none}"
echo
echo "The password dialogs, as a person sees them: docs/password-dialog.png and docs/delivery-dialog.png"
echo "(made by scripts/screenshot-dialogs.sh under Xvfb)."

tools/wine/prefix.sh down "$prefix"
