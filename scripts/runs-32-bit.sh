#!/bin/sh
# Tells whether this machine runs 32-bit programs under Wine, which the
# shipping 32-bit build needs:
#   scripts/runs-32-bit.sh [LOADER32]
# Exits 0 when it does. Otherwise prints one line saying why and exits 1.
# LOADER32 is the 32-bit Wine loader (default /usr/lib/wine/wine, from the
# package wine32:i386), itself a 32-bit Linux program: a kernel without IA-32
# emulation refuses it with "Exec format error".
# KESTROVA_RUNS_32_BIT=yes or =no forces the answer (for the scripts' own
# tests); the forced "no" gives that as its reason.
set -u
loader=${1:-/usr/lib/wine/wine}
case "${KESTROVA_RUNS_32_BIT:-}" in
yes) exit 0 ;;
no) echo "KESTROVA_RUNS_32_BIT=no says this machine cannot run 32-bit programs"; exit 1 ;;
"") ;;
*) echo "KESTROVA_RUNS_32_BIT is yes or no, not ${KESTROVA_RUNS_32_BIT}"; exit 1 ;;
esac
if [ ! -e "$loader" ]; then
    echo "the 32-bit Wine ($loader, package wine32:i386) is not installed; scripts/setup.sh installs it"
    exit 1
fi
# Started directly, not through a shell: a shell would read a program that the
# kernel refuses as a script.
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
"") exit 0 ;;
kernel) echo "this kernel cannot run 32-bit programs (no IA-32 emulation): the 32-bit Wine loader $loader fails with \"Exec format error\"" ;;
*) echo "the 32-bit Wine loader $loader does not start (${why#loader: })" ;;
esac
exit 1
