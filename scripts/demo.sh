#!/bin/sh
# The main job, shown end to end under Wine in a throwaway prefix:
# builds both targets into dist/, then runs the deliverables as a user would.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
log="$root/build/demo-build.log"
mkdir -p "$root/build"
for preset in win64 ${DEMO_PRESETS:-win32}; do
    if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j2; } >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "The $preset build failed (whole log: $log)."
        exit 1
    fi
done
echo "Built:"
ls -l dist/win64 dist/win32 | sed 's/^/  /'

prefix="$root/build/demo/prefix"
tools/wine/prefix.sh up "$prefix"
run() { tools/wine/run.sh "$prefix" "$@"; }
drive_c="$prefix/drive_c"
# Lists a tree as paths relative to the drive, links marked with "@".
list() { (cd "$drive_c" && find "$@" \( -type l -printf '%p@\n' \) -o -print | sort); }

# --- Deferred deletion: "uninstall -df <folder>" as Windows runs it at the next start
echo
echo "=== uninstall.exe -df: deleting a program folder ==="
demo="Program Files/DemoBar"
mkdir -p "$drive_c/$demo/Cache/skins" "$drive_c/$demo/locked" "$drive_c/users/demo-data"
echo data > "$drive_c/users/demo-data/letters.txt"
for f in DemoBar.dll toolbar.ini Cache/skins/blue.css Cache/logo.ico locked/readonly.txt; do echo x > "$drive_c/$demo/$f"; done
chmod a-w "$drive_c/$demo/locked/readonly.txt"
ln -s "$drive_c/users/demo-data" "$drive_c/$demo/link-to-user-data"
before=$(list "$demo" users/demo-data)
run "$root/dist/win64/uninstall.exe" -df "C:\\Program Files\\DemoBar\\"
after=$(list "$demo" users/demo-data)
echo "Deleted:"
printf '%s\n' "$before" | grep -vxF -e "$(printf '%s\n' "$after")" | sed 's/^/  - /' || true
echo "Kept (a read-only file and its folders; a link is never followed, so the folder it points to is untouched):"
printf '%s\n' "$after" | sed 's/^/  + /'

echo
echo "=== uninstall.exe -df refuses a folder outside the program folders ==="
run "$root/dist/win64/uninstall.exe" -df "C:\\users\\demo-data\\" 
echo "C:\\users\\demo-data after the refused request:"
list users/demo-data | sed 's/^/  + /'
chmod u+w "$drive_c/$demo/locked/readonly.txt"

# --- Install
scripts/demo-install.sh "$prefix" "$root/dist/win64" "$root/build/win64"

# --- Uninstall, as a parent does it from the list of installed programs
echo
echo "=== uninstall.exe -uninstall -prompt: the supervisor removes the toolbar ==="
# The shell's handler of web addresses is the demo browser too (it opens the farewell page).
run reg add 'HKCR\http\shell\open\command' /ve /d '"C:\DemoBrowser\browser.exe" "%1"' /f >/dev/null 2>&1
run "$root/build/win64/tools/demo/uninstall_demo.exe" SampleBar "demo-parent-42" | tr -d '\r'
sleep 2
echo "Pages the browser was asked to open:"
sed 's/^/  /' "$drive_c/DemoBrowser/recorder.log" 2>/dev/null | tr -d '\r' || true
echo "Left in C:\\Program Files\\SampleBar\\ until the next start (Cache is gone):"
(cd "$drive_c/Program Files/SampleBar" && find . -mindepth 1 | sed 's|^\./|  |' | sort)

echo
echo "=== The next system start (Wine's boot runs the RunOnce entries) ==="
run wineboot -r
if [ -d "$drive_c/Program Files/SampleBar" ]; then
    echo "C:\\Program Files\\SampleBar\\ is still there:"
    (cd "$drive_c/Program Files/SampleBar" && find . | sed 's/^/  /')
else
    echo "C:\\Program Files\\SampleBar\\ is gone; C:\\Program Files holds:"
    ls "$drive_c/Program Files" | sed 's/^/  /'
fi
echo "The temporary copy that ran stays: $(cd "$drive_c" && find users -name uninstall.exe | head -n 1)"
echo
echo "The password dialogs, as a person sees them: docs/password-dialog.png and docs/delivery-dialog.png"
echo "(made by scripts/screenshot-dialogs.sh under Xvfb)."

tools/wine/prefix.sh down "$prefix"
