#!/bin/sh
# The setup files of the sample package that the Wine test of setup files
# installs besides the one package-make.exe makes there:
#   make-setup-files.sh NATIVE_PACKAGE_MAKE PACKAGE UNINSTALL STUB OUT
# OUT/package       the sample package with this build's uninstall.exe
# OUT/native/       SampleBarSetup.exe made by the Linux package-make (libgcab)
# OUT/signed/       the same signed by scripts/sign.sh with a throwaway
#                   certificate authority; its signature verifies, and a copy
#                   whose archive has one byte changed does not.
set -u
here=$(cd "$(dirname "$0")" && pwd)
sign="$here/../../scripts/sign.sh"
package_make=$1 package=$2 uninstall=$3 stub=$4 out=$(realpath -m "$5")
die() {
    echo "FAIL: $*"
    exit 1
}
[ -x "$package_make" ] ||
    die "no Linux package-make at $package_make: build the native preset first (cmake --preset native && cmake --build --preset native)"
rm -rf "$out" && mkdir -p "$out/native" "$out/signed" || die "cannot make $out"
cp -R "$package" "$out/package" && cp "$uninstall" "$out/package/uninstall.exe" || die "cannot stage the package"
"$package_make" --stub "$stub" "$out/package" "$out/native/SampleBarSetup.exe" || die "the Linux package-make failed"
# The stub's bytes first; the archive the trailer names holds the package's files byte for byte.
cmp -n "$(wc -c <"$stub")" "$stub" "$out/native/SampleBarSetup.exe" || die "the setup file does not begin with the stub"
python3 - "$out/native/SampleBarSetup.exe" "$out/archive.cab" <<'PY' || die "no archive where the trailer says"
import hashlib, struct, sys
data = open(sys.argv[1], "rb").read()
trailer = data[-64:]
assert trailer[:8] == b"KSFXARC1" and trailer[-8:] == b"KSFXEND1", "no trailer at the end"
offset, size = struct.unpack("<QQ", trailer[8:24])
archive = data[offset:offset + size]
assert archive[:4] == b"MSCF", "no cabinet at the archive's offset"
assert hashlib.sha256(archive).digest() == trailer[24:56], "the digest is not the archive's"
open(sys.argv[2], "wb").write(archive)
PY
mkdir "$out/unpacked" && (cd "$out/unpacked" && gcab -x "$out/archive.cab" >/dev/null) || die "gcab cannot unpack the archive"
diff -r "$out/package" "$out/unpacked" >/dev/null 2>&1 ||
    { ls -R "$out/unpacked"; die "the archive's files are not the package's"; }
rm -rf "$out/unpacked" "$out/archive.cab"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
quietly() {
    "$@" >"$work/out" 2>&1 || { cat "$work/out"; return 1; }
}
quietly openssl req -x509 -newkey rsa:2048 -nodes -keyout authority.key -out authority.pem -days 2 \
    -subj "/CN=setup file authority (throwaway)" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" || die "no authority"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,codeSigning\n' >signer.ext
quietly openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Sample Bar maker (throwaway)" &&
    quietly openssl x509 -req -in signer.csr -CA authority.pem -CAkey authority.key -CAcreateserial -days 2 \
        -extfile signer.ext -out signer.pem || die "no signing certificate"
cat signer.pem authority.pem >signer-chain.pem
cp "$out/native/SampleBarSetup.exe" "$out/signed/SampleBarSetup.exe"
quietly "$sign" --cert signer-chain.pem --key signer.key --description "Sample Bar" "$out/signed" || die "signing failed"
signed="$out/signed/SampleBarSetup.exe"
cmp -s "$signed" "$out/native/SampleBarSetup.exe" && die "the signed setup file is unchanged"
quietly osslsigncode verify -in "$signed" -CAfile authority.pem || die "the signed setup file does not verify"
# One byte in the middle of the archive, which lies before the certificate table.
cp "$signed" changed.exe
python3 - changed.exe <<'PY' || die "cannot change the archive"
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
trailer = data.rfind(b"KSFXARC1")
offset, size = struct.unpack("<QQ", data[trailer + 8:trailer + 24])
data[offset + size // 2] ^= 0x01
open(path, "wb").write(bytes(data))
PY
osslsigncode verify -in changed.exe -CAfile authority.pem >/dev/null 2>&1 &&
    die "a signed setup file whose archive was changed still verifies"
echo "made $out/native/SampleBarSetup.exe and $signed; its signature verifies, and not once its archive is changed"
