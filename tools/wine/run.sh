#!/bin/sh
# Runs a Windows program under Wine in the given throwaway prefix:
#   run.sh PREFIX program.exe [arguments...]
# The prefix is made (or refreshed from its golden copy) when it does not exist.
prefix=$(realpath -m "$1")
shift
here=$(dirname "$0")
[ -f "$prefix/system.reg" ] || "$here/prefix.sh" up "$prefix" >/dev/null 2>&1
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
. "$here/fixed-layout.sh"
# A detached persistent server: Wine's helpers then never hold our stdout open.
$fixed_layout /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
exec $fixed_layout /usr/lib/wine/wine64 "$@"
