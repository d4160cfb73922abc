#!/bin/sh
# Static checks of a built Windows binary, for both targets (no need to run it):
#   check-pe.sh OBJDUMP FILE SUBSYSTEM
# SUBSYSTEM is "gui", "console" or "dll". Fails when the binary imports a DLL that is not
# part of the system, or is not of the expected kind.
set -eu
objdump=$1
file=$2
kind=$3
headers=$("$objdump" -p "$file")
system_dlls='^(ADVAPI32|KERNEL32|USER32|GDI32|SHELL32|SHLWAPI|WININET|VERSION|OLE32|OLEAUT32|COMCTL32|msvcrt|WS2_32|CRYPT32|RPCRT4)\.dll$'
imports=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
status=0
for dll in $imports; do
    if ! printf '%s\n' "$dll" | grep -Eiq "$system_dlls"; then
        echo "FAIL: $file imports $dll, which is not a system DLL"
        status=1
    fi
done
case "$kind" in
gui) printf '%s\n' "$headers" | grep -q 'Subsystem.*(Windows GUI)' || { echo "FAIL: $file is not a GUI-subsystem program"; status=1; } ;;
console) printf '%s\n' "$headers" | grep -q 'Subsystem.*(Windows CUI)' || { echo "FAIL: $file is not a console program"; status=1; } ;;
dll) printf '%s\n' "$headers" | grep -Eq 'Characteristics.*DLL|^[[:space:]]*DLL$' || { echo "FAIL: $file is not a DLL"; status=1; } ;;
esac
echo "$file imports:" $imports
exit $status
