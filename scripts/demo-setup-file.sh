#!/bin/sh
# The setup-file part of the demo: the maker builds one setup file of the
# sample package with package-make (after its check, as package-check checks),
# the parent opens it, and a damaged download is refused.
#   demo-setup-file.sh PREFIX DIST_FOLDER BUILD_FOLDER
# DIST_FOLDER holds uninstall.exe, package-make.exe and setup-stub.exe of the
# target whose BUILD_FOLDER holds the sample package (fixtures/package).
set -eu
cd "$(dirname "$0")/.."
say() { printf '%s\n' "$*"; }
prefix=$(realpath -m "$1")
dist=$(realpath -m "$2")
build=$(realpath -m "$3")
run() { tools/wine/run.sh "$prefix" "$@"; }
drive_c="$prefix/drive_c"
temp_folders() { ls "$drive_c/windows/temp" | grep -c '^KestrovaSetup-' || true; }

say
say "=== package-make: the maker builds one setup file of the checked package ==="
rm -rf "$drive_c/MakerBuild" "$drive_c/users/Public/Downloads/SampleBarSetup.exe"
mkdir -p "$drive_c/MakerBuild" "$drive_c/users/Public/Downloads"
cp -R "$build/fixtures/package" "$drive_c/MakerBuild/package"
cp "$dist/uninstall.exe" "$drive_c/MakerBuild/package/"
say '> package-make.exe C:\MakerBuild\package C:\MakerBuild\SampleBarSetup.exe'
code=0
run "$dist/package-make.exe" 'C:\MakerBuild\package' 'C:\MakerBuild\SampleBarSetup.exe' >"$drive_c/MakerBuild/made.txt" 2>&1 || code=$?
tr -d '\r' <"$drive_c/MakerBuild/made.txt" | sed 's/^/  /'
say "  exit code $code; setup-stub.exe taken from beside package-make.exe ($(stat -c %s "$dist/setup-stub.exe") bytes)."
say "  Signed for a release with scripts/sign.sh --description \"Sample Bar\" (the name the consent prompt shows)."
say "A package with an error is refused with package-check's lines (here: a FileList file taken out):"
cp -R "$drive_c/MakerBuild/package" "$drive_c/MakerBuild/broken"
rm "$drive_c/MakerBuild/broken/SampleHelper.dll"
code=0
run "$dist/package-make.exe" 'C:\MakerBuild\broken' 'C:\MakerBuild\Broken.exe' >"$drive_c/MakerBuild/broken.txt" 2>&1 || code=$?
tr -d '\r' <"$drive_c/MakerBuild/broken.txt" | sed 's/^/  /'
say "  exit code $code (2: refused); Broken.exe written: $([ -f "$drive_c/MakerBuild/Broken.exe" ] && echo yes || echo no)"

say
say "=== The parent opens SampleBarSetup.exe from the downloads folder ==="
cp "$drive_c/MakerBuild/SampleBarSetup.exe" "$drive_c/users/Public/Downloads/"
: >"$drive_c/DemoBrowser/recorder.log"
before=$(temp_folders)
say '> C:\users\Public\Downloads\SampleBarSetup.exe        (a double-click: no switches)'
code=0
timeout 120 tools/wine/run.sh "$prefix" 'C:\users\Public\Downloads\SampleBarSetup.exe' || code=$?
sleep 1
say "  exit code $code (the install's), nothing shown but the page; the browser was started as:"
tr -d '\r' <"$drive_c/DemoBrowser/recorder.log" | sed 's/^/    /'
say "  The entry in the list of installed programs: $(run uninstaller --list 2>/dev/null | tr -d '\r' | grep -i 'Sample Bar' || echo none)"
say "  Extraction folders under C:\\windows\\Temp before and after: $before, $(temp_folders) (extracted, installed, removed)."

say
say "=== A damaged download (one byte changed in the archive) ==="
python3 - "$drive_c/users/Public/Downloads/SampleBarSetup.exe" "$drive_c/users/Public/Downloads/Damaged.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 1
open(sys.argv[2], "wb").write(bytes(data))
PY
say '> Damaged.exe -silent -log damaged.log     (opened without -silent it says "The setup file is damaged. Download it again.")'
code=0
timeout 120 tools/wine/run.sh "$prefix" 'C:\users\Public\Downloads\Damaged.exe' -silent -log damaged.log || code=$?
say "  exit code $code (20: damaged, nothing extracted); its log:"
tr -d '\r' <"$drive_c/users/Public/Downloads/damaged.log" | sed 's/^/    /'
