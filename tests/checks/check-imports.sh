#!/bin/sh
# Static check of what a binary imports, for both targets (no need to run it):
#   check-imports.sh OBJDUMP FILE ALLOWED_LIST OLDEST_WINDOWS
# Passes when every function FILE imports is named under its DLL in
# ALLOWED_LIST (a reviewed list, see tests/checks/imports/), and no imported
# function is newer than OLDEST_WINDOWS (win2000, xp or vista), as the list
# records it. A new dependency then fails here until someone adds it to the
# list after checking which Windows first has it.
set -eu
objdump=$1
file=$2
list=$3
oldest=$4
"$objdump" -p "$file" | awk -v list="$list" -v oldest="$oldest" -v file="$file" '
    function rank(windows) {
        if (windows == "win2000") return 1
        if (windows == "xp") return 2
        if (windows == "vista") return 3
        return 0
    }
    BEGIN {
        if (!rank(oldest)) { print "FAIL: unknown system " oldest; failed = 1; exit }
        # "[KERNEL32.dll]" starts a DLL; "Function  since" lines follow; "#" comments.
        while ((getline line < list) > 0) {
            sub(/#.*/, "", line)
            if (line ~ /^[[:space:]]*$/) continue
            if (match(line, /^\[[^]]+\]/)) { dll = tolower(substr(line, 2, RLENGTH - 2)); continue }
            split(line, field, " ")
            if (!rank(field[2])) { print "FAIL: " list ": no system for " field[1]; failed = 1 }
            since[dll SUBSEP field[1]] = field[2]
        }
        close(list)
        if (length(since) == 0) { print "FAIL: " list " allows nothing"; failed = 1 }
    }
    /^[[:space:]]*DLL Name:/ { dll = tolower($3); next }
    # "	1bad2	  141  CloseHandle": one function imported by name.
    /^\t[0-9a-f]+\t +[0-9]+ +[^ ]/ {
        name = $3
        ++count
        if (!((dll SUBSEP name) in since)) {
            print "FAIL: " file " imports " name " from " dll ", which " list " does not allow"
            failed = 1
        } else if (rank(since[dll SUBSEP name]) > rank(oldest)) {
            print "FAIL: " file " imports " name " from " dll ", which Windows has only since " since[dll SUBSEP name] " (oldest supported: " oldest ")"
            failed = 1
        }
        next
    }
    # An import by ordinal alone names no function the list could allow.
    /^\t[0-9a-f]+\t +[0-9]+ *$/ { print "FAIL: " file " imports ordinal " $2 " from " dll; failed = 1 }
    END {
        if (!failed && count == 0) { print "FAIL: no imports found in " file; failed = 1 }
        if (!failed) print file ": " count " imported functions, all allowed and present since " oldest
        exit failed
    }'
