#!/bin/sh
# Proves, before any Wine test of a build runs, that this machine runs that
# build's programs under Wine; when it cannot, says why in one line and fails:
#   probe.sh PREFIX PROBE.exe BITS [LOADER32]
# PROBE.exe is a program of the build that exits with its own bitness (32, 64).
# For 32-bit builds scripts/runs-32-bit.sh first tells whether this machine
# runs 32-bit programs at all (LOADER32 is the 32-bit Wine loader it starts).
set -u
prefix=$1
probe=$2
bits=$3
loader=${4:-/usr/lib/wine/wine}
here=$(dirname "$0")
if [ "$bits" = 32 ]; then
    if ! why=$("$here/../../scripts/runs-32-bit.sh" "$loader"); then
        echo "FAIL: $why; so the 32-bit build's Wine tests cannot run here"
        exit 1
    fi
fi
"$here/run.sh" "$prefix" "$probe" </dev/null >/dev/null 2>&1
code=$?
if [ "$code" != "$bits" ]; then
    echo "FAIL: a $bits-bit test program does not run under Wine in $prefix (exit code $code, expected $bits)"
    exit 1
fi
echo "$bits-bit test programs run under Wine in $prefix"
