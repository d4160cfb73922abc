#!/bin/sh
# The main job, shown end to end under Wine in a throwaway prefix:
# builds both targets into dist/, then runs the deliverables as a user would.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
for preset in win64 win32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j2 >/dev/null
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

# --- Install (extended by the install demo when present)
if [ -x scripts/demo-install.sh ]; then
    scripts/demo-install.sh "$prefix" "$root/dist/win64" "$root/build/win64"
fi

tools/wine/prefix.sh down "$prefix"
