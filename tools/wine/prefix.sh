#!/bin/sh
# Throwaway Wine prefixes for tests and the demo; never the user's own ~/.wine.
#   prefix.sh up PREFIX     fresh copy of a booted golden prefix (PREFIX-golden), server started
#   prefix.sh down PREFIX   stops that prefix's server
#   prefix.sh reset PREFIX  down, then up
set -eu
action=$1
prefix=$(realpath -m "$2")
golden="$prefix-golden"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
. "$(dirname "$0")/fixed-layout.sh"
wine="$fixed_layout /usr/lib/wine/wine64"
server="$fixed_layout /usr/lib/wine/wineserver"

stop() {
    if [ -d "$1" ]; then
        WINEPREFIX="$1" $server -k </dev/null >/dev/null 2>&1 || true
        WINEPREFIX="$1" $server -w </dev/null >/dev/null 2>&1 || true
    fi
}

# With the 32-bit Wine installed a golden prefix must be a WoW64 one (booted
# after that install); an older one is made anew.
golden_ready() {
    [ -f "$golden/.ready" ] || return 1
    [ ! -e /usr/lib/wine/wine ] || [ -f "$golden/drive_c/windows/syswow64/kernel32.dll" ]
}

make_golden() {
    golden_ready && return 0
    stop "$golden"
    rm -rf "$golden"
    mkdir -p "$golden"
    export WINEPREFIX="$golden"
    $server -p </dev/null >/dev/null 2>&1
    $wine wineboot -i </dev/null >/dev/null 2>&1
    # Null graphics driver: windows and message boxes exist and work, invisibly.
    $wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    # On a crash Wine's debugger prints a backtrace and ends the program; its
    # crash dialog (invisible under the null driver) would wait for ever.
    $wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    stop "$golden"
    touch "$golden/.ready"
}

case "$action" in
up)
    make_golden
    stop "$prefix"
    rm -rf "$prefix"
    cp -a "$golden" "$prefix"
    WINEPREFIX="$prefix" $server -p </dev/null >/dev/null 2>&1
    # Start the prefix's background services now, detached from our output, so
    # that no test's pipes stay held open by them.
    WINEPREFIX="$prefix" $wine wineboot </dev/null >/dev/null 2>&1
    ;;
down) stop "$prefix" ;;
reset) "$0" down "$prefix"; "$0" up "$prefix" ;;
*) echo "usage: prefix.sh up|down|reset PREFIX" >&2; exit 2 ;;
esac
