#!/bin/sh
# package-check on the command line (native build): a package folder whose
# names differ in case from toolbar.ini's, exit code 2 for errors, one line
# per finding, --json, and the usage. (Exit codes 0 and 1 over whole packages:
# tests/checker/package_check_test.cpp.)
set -u
checker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Only toolbar.ini, in capitals, naming a main module that is not there.
mkdir "$work/pkg"
printf '[Main]\r\nModuleKey=CliBar\r\nBarName=Cli Bar\r\nDllName=CliBar.dll\r\n' > "$work/pkg/TOOLBAR.INI"
out=$("$checker" "$work/pkg"); status=$?
[ $status -eq 2 ] || fail "exit $status for a missing main module: $out"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "not one line: $out"
printf '%s\n' "$out" | grep -q '^toolbar.ini:4: error: \[Main\] DllName: CliBar.dll is not in the package' || fail "$out"

# A module file of the wrong kind under another case is found.
printf "MZ" > "$work/pkg/clibar.DLL"
out=$("$checker" --json "$work/pkg"); status=$?
[ $status -eq 2 ] || fail "exit $status: $out"
printf '%s\n' "$out" | grep -q '^{"errors":1,"warnings":0,"findings":\[{"severity":"error","file":"toolbar.ini","line":4,"key":"\[Main\] DllName","problem":"CliBar.dll is not a Windows module' ||
    fail "$out"

# No folder named: the usage, exit 2, nothing on standard output.
out=$("$checker" 2>/dev/null); status=$?
[ $status -eq 2 ] && [ -z "$out" ] || fail "usage: exit $status, output $out"
"$checker" 2>&1 >/dev/null | grep -q '^usage: package-check' || fail "no usage text"
echo "package-check: command line as expected"
