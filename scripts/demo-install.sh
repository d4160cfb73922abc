#!/bin/sh
# The install part of the demo: installs the sample toolbar package with
# "uninstall.exe -install" in a throwaway Wine prefix and shows what it did.
#   demo-install.sh PREFIX DIST_FOLDER BUILD_FOLDER
# DIST_FOLDER holds uninstall.exe; BUILD_FOLDER is the build tree of the same
# target (win32 or win64) with the sample package (fixtures/package) and the
# browser stand-in (fixtures/recorder.exe).
set -eu
cd "$(dirname "$0")/.."
# Prints its arguments as they are: the texts here are full of backslashes.
say() { printf '%s\n' "$*"; }
prefix=$(realpath -m "$1")
dist=$(realpath -m "$2")
build=$(realpath -m "${3:-build/win32}")
package="$build/fixtures/package"
recorder="$build/fixtures/recorder.exe"
for needed in "$dist/uninstall.exe" "$package/toolbar.ini" "$recorder"; do
    if [ ! -f "$needed" ]; then
        say "demo-install: $needed is missing; build its preset first" >&2
        exit 1
    fi
done
[ -f "$prefix/system.reg" ] || tools/wine/prefix.sh up "$prefix"

run() { tools/wine/run.sh "$prefix" "$@"; }
drive_c="$prefix/drive_c"
# The registry view of the setup program: a 32-bit program's HKLM\Software and
# HKCR\CLSID are the system's 32-bit ones (Wow6432Node).
machine=$(python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(4096)
print(hex(struct.unpack_from("<H", data, struct.unpack_from("<I", data, 0x3C)[0] + 4)[0]))' "$dist/uninstall.exe")
case "$machine" in
0x14c) view=/reg:32 ;;
*) view=/reg:64 ;;
esac
if [ "$view" = /reg:32 ] && ! why=$(scripts/runs-32-bit.sh); then
    say "demo-install: $dist/uninstall.exe is a 32-bit program, and this machine cannot run one: $why" >&2
    exit 1
fi
# A folder that the system names in its Windows\CurrentVersion key, in that view.
system_folder() {
    run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion' /v "$1" $view | tr -d '\r' |
        sed -n "s/^ *$1 *REG_SZ *//p"
}
# A Windows path below C:\ as a path relative to drive_c.
here() { printf '%s' "${1#?:\\}" | tr '\\' /; }
program_files=$(system_folder ProgramFilesDir)
common_files=$(system_folder CommonFilesDir)
# Values of a registry key as "name = data", one a line ("(Default)" for the unnamed value).
values() {
    run reg query "$1" $view 2>/dev/null | tr -d '\r' |
        awk -F'    ' 'NF >= 4 && $2 != "" { v = $4; for (i = 5; i <= NF; i++) v = v "    " $i; printf "      %s = %s\n", $2, v }'
}
ini_value() { tr -d '\r' < "$1" | sed -n "s/^$2=//p" | head -n 1; }

# The toolbar class identifier that the module key names (the same derivation
# as the setup program's): base identifier, upper-cased key folded into bytes 8..15.
class_id() {
    python3 - "$1" <<'EOF'
import struct, sys
data = bytearray(struct.pack("<4I", 0x4E7BD74F, 0x469E2B8D, 0x2CBFBE92, 0x7DFAD5F4))
key = bytes(b - 32 if 97 <= b <= 122 else b for b in sys.argv[1].encode("latin-1"))
for i, b in enumerate(reversed(key)):
    data[8 + i % 8] ^= b
a, b, c = struct.unpack("<IHH", bytes(data[:8]))
print("{%08X-%04X-%04X-%s-%s}" % (a, b, c, data[8:10].hex().upper(), data[10:].hex().upper()))
EOF
}

say
say "=== uninstall.exe -install: the sample toolbar package ==="
setup='C:\SampleBarSetup'
rm -rf "$drive_c/SampleBarSetup" "$drive_c/DemoBrowser"
mkdir -p "$drive_c/SampleBarSetup" "$drive_c/DemoBrowser"
cp -r "$package/." "$drive_c/SampleBarSetup/"
cp "$dist/uninstall.exe" "$drive_c/SampleBarSetup/"
cp "$recorder" "$drive_c/DemoBrowser/browser.exe"
browser_command='"C:\DemoBrowser\browser.exe" -nohome'
run reg add 'HKCR\htmlfile\shell\open\command' /ve /d "$browser_command" /f >/dev/null 2>&1

key=$(ini_value "$drive_c/SampleBarSetup/toolbar.ini" ModuleKey)
say "Package folder $setup (toolbar.ini: ModuleKey=$key, DllName=$(ini_value "$drive_c/SampleBarSetup/toolbar.ini" DllName)):"
(cd "$drive_c/SampleBarSetup" && find . -type f | sed 's|^\./||' | sort | sed 's|/|\\|g; s/^/  /')
say "Default browser command: $browser_command"
say
say "> $setup\\uninstall.exe -install"
# A message box would wait for an answer that never comes: bound the run.
if ! timeout 120 tools/wine/run.sh "$prefix" "$setup\\uninstall.exe" -install; then
    say "  (the install did not end within 120 s; a message box may be waiting)"
fi
# The bundle commands and the browser are started without waiting: give them a moment.
for _ in $(seq 1 100); do
    [ -s "$drive_c/DemoBrowser/recorder.log" ] && break
    sleep 0.1
done
sleep 1

install_folder="$(here "$program_files")/$key"
say
say "Files in the install folder $program_files\\$key\\ (registry view $view):"
(cd "$drive_c/$install_folder" && find . -mindepth 1 | sed 's|^\./||' | sort |
    while read -r f; do if [ -d "$f" ]; then echo "$f/"; else echo "$f"; fi; done | sed 's|/|\\|g; s/^/  /')
say "  toolbar.ini now names the main module: DllName=$(ini_value "$drive_c/$install_folder/toolbar.ini" DllName)"
say "Shared scanner module:"
(cd "$drive_c/$(here "$common_files")" && find scanner -type f | sed 's|/|\\|g' | while read -r f; do say "  $common_files\\$f"; done)

class=$(class_id "$key")
say
if [ "$view" = /reg:32 ]; then
    say "Registry entries written (as a 32-bit program sees them: HKLM\\Software and HKCR\\CLSID lie under Wow6432Node):"
else
    say "Registry entries written:"
fi
for entry in "HKCU\\Software\\$key" "HKCR\\CLSID\\$class" \
             "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$key" "HKCR\\tivra\\$key"; do
    say "  $entry"
    values "$entry"
done

say
say "Modules registered (each stand-in module notes where it was registered from):"
say "  main module, DllRegisterServer called in process -> HKCR\\CLSID\\$class\\InprocServer32"
values "HKCR\\CLSID\\$class\\InprocServer32"
say "  FileList modules marked \"register\", the bundle list's commands and the scanner (regsvr32.exe):"
values 'HKCU\Software\KestrovaFixture\Registered'
say "  scanner class HKCR\\CLSID\\{1E588056-8F3C-4D2F-AA2A-32AA506F6E29}\\InprocServer32"
values 'HKCR\CLSID\{1E588056-8F3C-4D2F-AA2A-32AA506F6E29}\InprocServer32'

say
say "Page opened (InstalledPage=$(ini_value "$drive_c/SampleBarSetup/toolbar.ini" InstalledPage)); the browser was started as:"
if [ -s "$drive_c/DemoBrowser/recorder.log" ]; then
    tr -d '\r' < "$drive_c/DemoBrowser/recorder.log" | sed 's/^/  /'
else
    say "  (nothing was started)"
fi

say
say "=== uninstall.exe -install -silent: the same install, unattended, as an administrator deploys it ==="
# Now the package asks both its questions (AlreadyPrompt: over this very install).
sed -i 's/^InstallPrompt=.*/InstallPrompt=Install the Sample Bar?/; s/^AlreadyPrompt=.*/AlreadyPrompt=Sample Bar is installed already. Install again?/' \
    "$drive_c/SampleBarSetup/toolbar.ini"
say "toolbar.ini asks InstallPrompt=$(ini_value "$drive_c/SampleBarSetup/toolbar.ini" InstallPrompt)"
say "               and AlreadyPrompt=$(ini_value "$drive_c/SampleBarSetup/toolbar.ini" AlreadyPrompt)"
rm -rf "$drive_c/SetupLogs" "$drive_c/EmptyPackage"
mkdir -p "$drive_c/SetupLogs" "$drive_c/EmptyPackage"
pages_before=$(tr -d '\r' < "$drive_c/DemoBrowser/recorder.log" 2>/dev/null | wc -l)
silent_log='C:\SetupLogs\silent.log'
say "> $setup\\uninstall.exe -install -silent -log \"$silent_log\""
code=0
timeout 120 tools/wine/run.sh "$prefix" "$setup\\uninstall.exe" -install -silent -log "$silent_log" || code=$?
say "  exit code $code (0: installed): it ended by itself (a window would have waited for an answer),"
say "  and the browser was started $(( $(tr -d '\r' < "$drive_c/DemoBrowser/recorder.log" 2>/dev/null | wc -l) - pages_before )) more times."
# A package folder that holds the program alone: nothing to install from.
cp "$dist/uninstall.exe" "$drive_c/EmptyPackage/"
say "> C:\\EmptyPackage\\uninstall.exe -install -silent -log \"$silent_log\"   (no toolbar.ini beside it)"
code=0
timeout 120 tools/wine/run.sh "$prefix" 'C:\EmptyPackage\uninstall.exe' -install -silent -log "$silent_log" || code=$?
say "  exit code $code (10: the package could not be read)"
say "The log both runs wrote ($silent_log), its questions, messages, page and exit codes:"
tr -d '\r' < "$drive_c/SetupLogs/silent.log" | grep -E ' \| (start|question|message|page|exit code|end) \| ' | sed 's/^/  /'
