#!/bin/sh
# Static check of 32-bit object code: every __stdcall function (decorated name@N)
# removes its N argument bytes on return ("ret $N"), and each required function is
# there with the argument size given:
#   check-stdcall.sh OBJDUMP "PATTERN@N,PATTERN@N..." "OBJECT;OBJECT..."
# A PATTERN is an extended regular expression matched against the decorated name
# without its "@N". The objects come as one CMake list (as $<TARGET_OBJECTS> gives them).
set -eu
objdump=$1
required=$2
objects=$3
old_ifs=$IFS
IFS=';'
set -- $objects
IFS=$old_ifs
listing=$("$objdump" -d --no-show-raw-insn "$@")
printf '%s\n' "$listing" | awk -v required="$required" '
function finish() {
    if (name != "" && bytes != "" && rets == 0) { print "FAIL: " name " never returns with ret"; bad = 1 }
}
/^[0-9a-f]+ <.*>:$/ {
    finish()
    name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name)
    bytes = ""; rets = 0
    if (match(name, /@[0-9]+$/)) { bytes = substr(name, RSTART + 1); base = substr(name, 1, RSTART - 1) }
    if (bytes != "") decorated[base] = bytes
    next
}
bytes != "" && /[[:space:]]ret/ {
    rets++
    want = (bytes == 0) ? "ret" : sprintf("ret    $0x%x", bytes)
    line = $0; sub(/^[[:space:]]*[0-9a-f]+:[[:space:]]*/, "", line); sub(/[[:space:]]+$/, "", line)
    if (line != want) { print "FAIL: " name " returns with \"" line "\", expected \"" want "\""; bad = 1 }
}
END {
    finish()
    n = split(required, wanted, ",")
    for (i = 1; i <= n; i++) {
        if (wanted[i] == "") continue
        pattern = wanted[i]; sub(/@[0-9]+$/, "", pattern)
        size = wanted[i]; sub(/^.*@/, "", size)
        found = 0; sized = 1
        for (base in decorated) if (base ~ pattern) {
            found = 1
            if (decorated[base] != size) { print "FAIL: " base "@" decorated[base] " takes " decorated[base] " bytes, expected " size; bad = 1; sized = 0 }
        }
        if (!found) { print "FAIL: no __stdcall function matches " pattern; bad = 1 }
        else if (sized) print "ok: " wanted[i]
    }
    exit bad
}'
