#!/bin/sh
# Signs every .exe and .dll below a folder with Authenticode (SHA-256), in place:
#
#   scripts/sign.sh [--pfx FILE | --cert FILE --key FILE] [--timestamp URL]
#                   [--description TEXT] [FOLDER]
#
#   FOLDER            default dist/ (both targets)
#   --pfx FILE        PKCS#12 file with the code-signing certificate, its chain
#                     and its key                       (or KESTROVA_SIGN_PFX)
#   --cert FILE       PEM code-signing certificate, followed by its chain
#                                                       (or KESTROVA_SIGN_CERT)
#   --key FILE        PEM private key of that certificate (or KESTROVA_SIGN_KEY)
#   --timestamp URL   RFC 3161 time-stamp server, so that the signature stays
#                     valid after the certificate expires (or KESTROVA_SIGN_TIMESTAMP)
#   --description T   program name the system shows when it asks for
#                     administrator rights (default "Kestrova Toolbar")
#
# The password of the PFX file or of the key comes only from the environment
# variable KESTROVA_SIGN_PASSWORD (unset: none); it is handed to osslsigncode
# through a pipe, never on a command line that other users can see.
#
# Every file is signed into a temporary copy first; only when all of them are
# signed do the signed copies replace the originals. A failure leaves every
# file as it was and ends with a non-zero status. A file that is signed already
# gets the new signature instead of its old one.
set -eu

pfx=${KESTROVA_SIGN_PFX:-}
cert=${KESTROVA_SIGN_CERT:-}
key=${KESTROVA_SIGN_KEY:-}
timestamp=${KESTROVA_SIGN_TIMESTAMP:-}
description="Kestrova Toolbar"
folder=""

usage() {
    sed -n '2,/^set -eu$/p' "$0" | sed -n 's/^# \{0,1\}//p' >&2
    exit "${1:-2}"
}
while [ $# -gt 0 ]; do
    case "$1" in
    --pfx) [ $# -ge 2 ] || usage; pfx=$2; shift 2 ;;
    --cert) [ $# -ge 2 ] || usage; cert=$2; shift 2 ;;
    --key) [ $# -ge 2 ] || usage; key=$2; shift 2 ;;
    --timestamp) [ $# -ge 2 ] || usage; timestamp=$2; shift 2 ;;
    --description) [ $# -ge 2 ] || usage; description=$2; shift 2 ;;
    -h | --help) usage 0 ;;
    -*) echo "sign.sh: unknown option $1" >&2; usage ;;
    *) [ -z "$folder" ] || usage; folder=$1; shift ;;
    esac
done
[ -n "$folder" ] || folder="$(dirname "$0")/../dist"

if [ -n "$pfx" ] && [ -z "$cert$key" ]; then
    [ -r "$pfx" ] || { echo "sign.sh: cannot read the PFX file $pfx" >&2; exit 1; }
    set -- -pkcs12 "$pfx"
elif [ -z "$pfx" ] && [ -n "$cert" ] && [ -n "$key" ]; then
    [ -r "$cert" ] || { echo "sign.sh: cannot read the certificate $cert" >&2; exit 1; }
    [ -r "$key" ] || { echo "sign.sh: cannot read the key $key" >&2; exit 1; }
    set -- -certs "$cert" -key "$key"
else
    echo "sign.sh: give either a PFX file, or a PEM certificate and its key" >&2
    usage
fi
set -- "$@" -h sha256 -n "$description"
[ -z "$timestamp" ] || set -- "$@" -ts "$timestamp"
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode is missing (scripts/setup.sh installs it)" >&2; exit 1; }
[ -d "$folder" ] || { echo "sign.sh: no folder $folder" >&2; exit 1; }

files=$(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) | LC_ALL=C sort)
[ -n "$files" ] || { echo "sign.sh: nothing to sign in $folder" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# Names with blanks are fine; names with line breaks are not (we ship none).
index=0
echo "$files" | while IFS= read -r file; do
    index=$((index + 1))
    signed="$work/$index"
    if [ -n "${KESTROVA_SIGN_PASSWORD:-}" ]; then
        printf '%s' "$KESTROVA_SIGN_PASSWORD" | osslsigncode sign "$@" -readpass /dev/stdin -in "$file" -out "$signed" >"$work/log" 2>&1
    else
        osslsigncode sign "$@" -in "$file" -out "$signed" >"$work/log" 2>&1 </dev/null
    fi || { echo "sign.sh: signing $file failed:" >&2; cat "$work/log" >&2; exit 1; }
done || exit 1

index=0
echo "$files" | while IFS= read -r file; do
    index=$((index + 1))
    cp "$work/$index" "$file"  # into the existing file: its mode stays
    echo "signed $file"
done || exit 1
