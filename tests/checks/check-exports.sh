#!/bin/sh
# Static check of a DLL's export table, for both targets (no need to run it):
#   check-exports.sh OBJDUMP FILE NAME...
# Passes when the DLL exports exactly the given names, by those names, at the
# ordinals 1, 2, ... in the order given, and nothing else (no decorated aliases).
set -eu
objdump=$1
file=$2
shift 2
headers=$("$objdump" -p "$file")
# "[   0] +base[   1] 1a2b Export RVA": one line per exported address.
ordinals=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] +base\[ *\([0-9]*\)\].*/\1/p')
# "[   0] NSGetModule" in the name pointer table.
names=$(printf '%s\n' "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p')
expected_ordinals=$(seq 1 $#)
expected_names=$(printf '%s\n' "$@")
status=0
if [ "$ordinals" != "$expected_ordinals" ]; then
    echo "FAIL: $file exports the ordinals [$(echo $ordinals)], expected [$(echo $expected_ordinals)]"
    status=1
fi
if [ "$names" != "$expected_names" ]; then
    echo "FAIL: $file exports the names [$(echo $names)], expected [$(echo $expected_names)]"
    status=1
fi
echo "$file exports:" $names "at ordinals" $ordinals
exit $status
