#!/bin/sh
# Static check that a program imports only DLLs on Windows' list of known DLLs,
# which the system maps from its own folder whatever lies beside the program:
#   check-known-dlls.sh OBJDUMP FILE KNOWN_DLLS
# KNOWN_DLLS (tests/checks/imports/known-dlls.txt) names them, one a line. A
# DLL the loader would look for beside the program (or in the working folder)
# fails here: load it from the system folder at run time instead.
set -eu
objdump=$1
file=$2
known=$3
"$objdump" -p "$file" | awk -v known="$known" -v file="$file" '
    BEGIN {
        while ((getline line < known) > 0) {
            sub(/#.*/, "", line)
            gsub(/[[:space:]]/, "", line)
            if (line != "") allowed[tolower(line)] = 1
        }
        close(known)
        if (length(allowed) == 0) { print "FAIL: " known " names no DLL"; failed = 1 }
    }
    /^[[:space:]]*DLL Name:/ {
        dll = tolower($3)
        ++count
        if (!(dll in allowed)) {
            print "FAIL: " file " imports " dll ", which is not a known DLL: the loader looks for it beside the program first"
            failed = 1
        }
    }
    END {
        if (!failed && count == 0) { print "FAIL: no imported DLL found in " file; failed = 1 }
        if (!failed) print file ": " count " imported DLLs, all known DLLs"
        exit failed
    }'
