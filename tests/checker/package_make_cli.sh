#!/bin/sh
# package-make on the command line (native build): a package with errors is
# refused with exit code 2, package-check's lines and then its own (here: no
# uninstall.exe), and no setup file is written; a wrong command line gets the usage and exit code 2. (Setup files
# made from the sample package and installed: tests/setup/setup_file_test.cpp.)
set -u
maker=$1
checker=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$work/pkg"
printf '[Main]\r\nModuleKey=CliBar\r\nBarName=Cli Bar\r\nDllName=CliBar.dll\r\n[FileList]\r\nmissing.dll=\r\n' >"$work/pkg/toolbar.ini"
made=$("$maker" --stub "$work/none.exe" "$work/pkg" "$work/Setup.exe"); status=$?
checked=$("$checker" "$work/pkg")
[ $status -eq 2 ] || fail "exit $status for a package with errors: $made"
own="uninstall.exe: error: the package holds no uninstall.exe, which the setup file runs. Do: put the setup program of the package's build beside toolbar.ini."
[ -n "$checked" ] && [ "$made" = "$checked
$own" ] || fail "not package-check's lines and then package-make's own: $made / $checked"
printf '%s\n' "$made" | grep -q 'error: \[FileList\] missing.dll' || fail "no line for the missing file: $made"
ls "$work" | grep -q Setup && fail "a setup file was written: $(ls "$work")"

for arguments in "" "$work/pkg" "--target win16 $work/pkg $work/Setup.exe" "$work/pkg $work/Setup.exe extra"; do
    # shellcheck disable=SC2086 # the arguments are words
    out=$("$maker" $arguments 2>"$work/err"); status=$?
    [ $status -eq 2 ] && [ -z "$out" ] && grep -q '^usage: package-make' "$work/err" || fail "usage for '$arguments': exit $status, $out"
done
echo "package-make: command line as expected"
