#!/bin/sh
# Static check of a deliverable's resources, for both targets (no need to run it):
#   check-resources.sh WINDRES FILE VERSION VENDOR PRODUCT COPYRIGHT_YEARS
# Decompiles the file's resources with windres and checks the version
# information against the build's settings; for a program (.exe) also the
# manifest (administrator, no DPI awareness) and the icon group in 16, 32 and
# 48 pixels. Prints each failure and fails when there is any.
set -eu
windres=$1
file=$2
version=$3
vendor=$4
product=$5
years=$6

if ! resources=$("$windres" -i "$file" -O rc 2>&1); then
    echo "FAIL: $file: no resources readable: $resources"
    exit 1
fi
status=0
fail() {
    echo "FAIL: $file: $1"
    status=1
}
# Lines of the decompiled script, matched whole (fixed text, leading blanks ignored).
has_line() {
    printf '%s\n' "$resources" | sed 's/^[[:space:]]*//' | grep -Fxq -- "$1"
}

commas=$(printf '%s' "$version" | sed 's/\./, /g')
has_line "FILEVERSION $commas" || fail "FILEVERSION is not $commas"
has_line "PRODUCTVERSION $commas" || fail "PRODUCTVERSION is not $commas"
name=$(basename "$file")
for field in "CompanyName|$vendor" "ProductName|$product" "FileVersion|$version" "ProductVersion|$version" \
             "OriginalFilename|$name" "LegalCopyright|Copyright (C) $years $vendor"; do
    key=${field%%|*}
    value=${field#*|}
    has_line "VALUE \"$key\", \"$value\"" || fail "$key is not \"$value\""
done
printf '%s\n' "$resources" | grep -Eq '^[[:space:]]*VALUE "FileDescription", "[^"]+"' || fail "no FileDescription"

case "$name" in
*.exe | *.EXE)
    # windres writes the manifest as quoted text with "" for each quote.
    manifest=$(printf '%s\n' "$resources" | sed -n '/^1 24 \/\* RT_MANIFEST \*\//,/^END/p')
    [ -n "$manifest" ] || fail "no manifest resource 1"
    printf '%s\n' "$manifest" | grep -Fq 'level=""requireAdministrator"" uiAccess=""false""' ||
        fail "manifest does not ask for administrator (uiAccess false)"
    ! printf '%s\n' "$manifest" | grep -iq 'dpiAware' || fail "manifest declares DPI awareness"
    group=$(printf '%s\n' "$resources" | sed -n '/^1 14 \/\* RT_GROUP_ICON \*\//,/^END/p')
    [ -n "$group" ] || fail "no icon group 1"
    for size in '\020\020' '\040\040' '\060\060'; do  # 16, 32, 48 as octal bytes
        printf '%s\n' "$group" | grep -Fq "\"$size\\000\\000\", 1, 32," || fail "icon group lacks the 32-bit image $size"
    done
    ;;
esac
[ "$status" -ne 0 ] || echo "$file: version $version, $vendor, $product"
exit $status
