"""Known answers: kestrova-cipher.exe (CryptoAPI under Wine) against the text cipher
computed independently in reference_cipher.py (hashlib MD5, a few lines of RC4).

usage: known_answers.py RUN_SH WINEPREFIX KESTROVA_CIPHER_EXE
"""
import subprocess
import sys

import reference_cipher as ref

run_sh, prefix, tool = sys.argv[1:4]
failures = []


def tool_lines(*arguments):
    done = subprocess.run([run_sh, prefix, tool, *arguments], capture_output=True, timeout=60)
    lines = {}
    for line in done.stdout.split(b"\n"):
        line = line.rstrip(b"\r")
        if b": " in line:
            name, value = line.split(b": ", 1)
            lines[name.decode()] = value
        elif line.endswith(b":"):
            lines[line[:-1].decode()] = b""
    return done.returncode, lines


def argument(data):
    """Printable ASCII goes as it is; anything else as hex: (the command line is 8-bit unsafe)."""
    if data and all(32 < b < 127 for b in data) and not data.startswith(b"hex:"):
        return data.decode()
    return "hex:" + data.hex() if data else ""


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: got {got!r}, expected {wanted!r}")


# The reference itself, against the published vectors.
expect("MD5('abc')", ref.hashlib.md5(b"abc").hexdigest(), "900150983cd24fb0d6963f7d28e17f72")
expect("MD5('message digest')", ref.hashlib.md5(b"message digest").hexdigest(), "f96b697d7cb7938d525a2f31aaf161d0")
expect("RC4 RFC 6229 key 0102..10", ref.rc4(bytes(range(1, 17)), bytes(32)).hex(),
       "9ac7cc9a609d1ef7b2932899cde41b97" "5248c4959014126a6e8a84f11d1a9e1c")
expect("RC4 keyed with MD5('ABC')", ref.rc4(ref.key_of(b"ABC"), bytes(16)).hex(), "f122d049c0ee13322bccbc64aa2a0f5b")

encrypt_cases = [
    (b"ABC", b""),
    (b"ABC", b"\xf1"),  # enciphers to a zero byte: the raw form is still right
    (b"", b"x"),
    (b"KESTROVA", b"SuperSecret1"),
    (b"a pass phrase with blanks", b"parent@example.org"),
    (b"\xe9t\xe9", b"caf\xe9 & co, 100% = \x01\x7f\x80\xff"),
    (b"MYBAR", b"a" * 300),
]
for pass_phrase, plain in encrypt_cases:
    what = f"encrypt {pass_phrase!r} {plain[:20]!r}"
    status, lines = tool_lines("encrypt", argument(pass_phrase), argument(plain))
    expect(what + " status", status, 0)
    raw = ref.raw_form(pass_phrase, plain)
    expect(what + " raw", lines.get("raw"), raw.hex().encode())
    expect(what + " stored", lines.get("stored"), ref.letter_pairs(raw).encode())
    if 0 not in raw:
        status, lines = tool_lines("decrypt", argument(pass_phrase), raw.hex())
        expect(what + " decrypted", lines.get("plain-hex"), plain.hex().encode())

store_cases = [
    (b"kestrova", b"SuperPass"),
    (b"KeStRoVa", b"the dog's name"),
    (b"my-bar_2", b"parent@example.org"),
    (b"key-\xe4", b"\xe4 is no letter to raise"),
]
for module_key, plain in store_cases:
    what = f"store/read {module_key!r} {plain!r}"
    stored = ref.stored_form(module_key, plain)
    status, lines = tool_lines("store", argument(module_key), argument(plain))
    expect(what + " stored", lines.get("stored"), stored.encode())
    # The setup program's reading, of a value the reference stored.
    for key in (module_key, module_key.upper() if module_key.isascii() else module_key):
        status, lines = tool_lines("read", argument(key), stored)
        expect(what + f" read with {key!r}", lines.get("plain-hex"), plain.hex().encode())
    status, lines = tool_lines("read", argument(module_key + b"x"), stored)
    expect(what + " read with a wrong key", lines.get("plain-hex"), b"")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} known answers differ")
sys.exit(1 if failures else 0)
