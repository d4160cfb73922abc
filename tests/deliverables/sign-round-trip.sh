#!/bin/sh
# The signing round trip of a release, with throwaway certificates:
#   sign-round-trip.sh DIST SIGNED OBJDUMP WINDRES VERSION VENDOR PRODUCT YEARS
#
# Makes a certificate authority, a code-signing certificate and a time-stamping
# certificate with openssl; signs a copy of DIST (the installed deliverables, as
# in dist/<target>) into SIGNED with scripts/sign.sh from a PFX file (given
# through the environment) with a time stamp from a local time-stamp server,
# and another copy from a PEM certificate and encrypted key
# (given as arguments); verifies every signature with osslsigncode against that
# authority, and runs the static checks of the deliverables on the signed files.
# Also shows that verification refuses a foreign authority and a changed file,
# that a failed signing changes no file, and that signing again replaces the
# signature. SIGNED stays for the run of the signed files under Wine.
set -u
here=$(cd "$(dirname "$0")" && pwd)
sign="$here/../../scripts/sign.sh"
dist=$(realpath "$1")
signed=$(realpath -m "$2")
objdump=$3
windres=$4
shift 4
settings="$*"  # VERSION VENDOR PRODUCT YEARS, for check-resources.sh
version=$1 vendor=$2 product=$3 years=$4

work=$(mktemp -d)
server=""
cleanup() {
    [ -z "$server" ] || kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
quietly() {  # runs a command, shows its output only when it fails
    "$@" >"$work/out" 2>&1 || { cat "$work/out"; return 1; }
}
die() {
    echo "FAIL: $*"
    exit 1
}

cd "$work" || exit 1
# ---- certificates -------------------------------------------------------
export KESTROVA_SIGN_PASSWORD
KESTROVA_SIGN_PASSWORD=$(openssl rand -hex 16)
authority() {  # NAME: a self-signed certificate authority NAME.pem with NAME.key
    quietly openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 2 \
        -subj "/CN=$1 (throwaway)" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign"
}
issue() {  # NAME USAGE: NAME.pem with NAME.key, issued by the authority for USAGE
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,%s\n' "$2" >"$1.ext"
    quietly openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1 (throwaway)/O=$vendor" &&
        quietly openssl x509 -req -in "$1.csr" -CA authority.pem -CAkey authority.key -CAcreateserial -days 2 \
            -extfile "$1.ext" -out "$1.pem"
}
authority authority && authority stranger || die "cannot make the certificate authorities"
issue signer codeSigning && issue stamper timeStamping || die "cannot issue the certificates"
cat signer.pem authority.pem >signer-chain.pem
quietly openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile authority.pem -out signer.pfx \
    -passout env:KESTROVA_SIGN_PASSWORD || die "cannot make the PFX file"
quietly openssl pkey -in signer.key -aes256 -passout env:KESTROVA_SIGN_PASSWORD -out signer-locked.key ||
    die "cannot encrypt the key"
grep -q ENCRYPTED signer-locked.key || die "the PEM key is not encrypted"

# ---- a local time-stamp server --------------------------------------------
cat >tsa.cnf <<EOF
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = $work/tsa-serial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
EOF
echo 01 >tsa-serial
python3 "$here/time-stamp-server.py" tsa.cnf stamper.pem stamper.key port 2>server.log &
server=$!
for _ in $(seq 100); do [ -s port ] && break; sleep 0.1; done
[ -s port ] || die "the time-stamp server did not start: $(cat server.log)"
time_stamp_url="http://127.0.0.1:$(cat port)/"

# ---- sign two copies ------------------------------------------------------
binaries="uninstall.exe Kestrova.dll"
rm -rf "$signed" pem
cp -R "$dist" "$signed" && cp -R "$dist" pem || die "cannot copy $dist"
KESTROVA_SIGN_PFX="$work/signer.pfx" quietly "$sign" --timestamp "$time_stamp_url" "$signed" ||
    die "signing from the PFX file failed"
quietly "$sign" --cert signer-chain.pem --key signer-locked.key pem || die "signing from the PEM files failed"

check_signed() {  # FILE [extra verify options]: a valid signature and well-formed resources;
    file=$1          # the verification's report stays in verified.log
    shift
    quietly osslsigncode verify -in "$file" -CAfile authority.pem "$@" || fail "$file: signature does not verify"
    cp "$work/out" verified.log
    grep -q 'Signature verification: ok' verified.log || fail "$file: verification did not say ok"
    grep -q 'Number of verified signatures: 1$' verified.log || fail "$file: not exactly one signature"
    case "$file" in *.exe) kind=gui ;; *) kind=dll ;; esac
    quietly "$here/check-pe.sh" "$objdump" "$file" "$kind" || fail "$file: PE check fails once signed"
    quietly "$here/check-resources.sh" "$windres" "$file" "$version" "$vendor" "$product" "$years" ||
        fail "$file: resource check fails once signed"
}
for name in $binaries; do
    cmp -s "$dist/$name" "$signed/$name" && fail "$signed/$name is unchanged"
    check_signed "$signed/$name" -TSA-CAfile authority.pem
    # osslsigncode 2.9 and 2.5 (Debian 12's own) report a time stamp each in their words.
    grep -Eq 'Timestamp time:|The signature is timestamped:' verified.log || fail "$signed/$name: no time stamp"
    check_signed "pem/$name"
done
cmp -s "$dist/Kestrova.ini" "$signed/Kestrova.ini" || fail "Kestrova.ini was changed"

# ---- verification refuses what it must refuse --------------------------------
osslsigncode verify -in "pem/uninstall.exe" -CAfile stranger.pem >/dev/null 2>&1 &&
    fail "a signature verifies against a foreign authority"
cp pem/Kestrova.dll changed.dll
printf 'X' | dd of=changed.dll bs=1 seek=1024 conv=notrunc 2>/dev/null
osslsigncode verify -in changed.dll -CAfile authority.pem >/dev/null 2>&1 && fail "a changed file still verifies"

# ---- a failed signing changes nothing; signing again replaces ---------------
cp -R "$dist" refused
KESTROVA_SIGN_PASSWORD=wrong-password "$sign" --pfx signer.pfx refused >refused.log 2>&1 &&
    fail "signing with a wrong password succeeded"
grep -q 'signing .* failed' refused.log || fail "a failed signing did not say so: $(cat refused.log)"
for name in $binaries; do
    cmp -s "$dist/$name" "refused/$name" || fail "a failed signing changed $name"
done
quietly "$sign" --pfx signer.pfx pem || fail "signing signed files again failed"
for name in $binaries; do check_signed "pem/$name"; done

[ "$status" -ne 0 ] || echo "signed and verified: $binaries (PFX with time stamp, PEM), $settings"
exit $status
