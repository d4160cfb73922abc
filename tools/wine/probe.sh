#!/bin/sh
# Proves, before any Wine test of a build runs, that this machine runs that
# build's programs under Wine; when it cannot, says why in one line and fails:
#   probe.sh PREFIX PROBE.exe BITS [LOADER32]
# PROBE.exe is a program of the build that exits with its own bitness (32, 64).
# For 32-bit builds the 32-bit Wine loader (LOADER32, /usr/lib/wine/wine), itself
# a 32-bit Linux program, is started first: a kernel without IA-32 emulation
# refuses it with "Exec format error".
set -u
prefix=$1
probe=$2
bits=$3
loader=${4:-/usr/lib/wine/wine}
here=$(dirname "$0")
if [ "$bits" = 32 ]; then
    if [ ! -e "$loader" ]; then
        echo "FAIL: 32-bit programs cannot run under Wine here: the 32-bit Wine ($loader, package wine32:i386) is not installed; scripts/setup.sh installs it"
        exit 1
    fi
    # Started directly, not through a shell: a shell would try to read a
    # program that the kernel refuses as a script.
    why=$(python3 - "$loader" <<'PY'
import errno, subprocess, sys
try:
    subprocess.run([sys.argv[1], "--version"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
except OSError as error:
    print("kernel" if error.errno == errno.ENOEXEC else "loader: %s" % error.strerror)
except subprocess.SubprocessError as error:
    print("loader: %s" % error)
PY
)
    case "$why" in
    "") ;;
    kernel)
        echo "FAIL: this kernel cannot run 32-bit programs (no IA-32 emulation), so the 32-bit build's Wine tests cannot run here"
        exit 1 ;;
    *)
        echo "FAIL: the 32-bit Wine loader $loader does not start ($why)"
        exit 1 ;;
    esac
fi
"$here/run.sh" "$prefix" "$probe" </dev/null >/dev/null 2>&1
code=$?
if [ "$code" != "$bits" ]; then
    echo "FAIL: a $bits-bit test program does not run under Wine in $prefix (exit code $code, expected $bits)"
    exit 1
fi
echo "$bits-bit test programs run under Wine in $prefix"
