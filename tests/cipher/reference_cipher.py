"""The text cipher computed from its format alone (MD5 from hashlib, RC4 in a
few lines), as an implementation independent of CryptoAPI for known answers."""
import hashlib

HEADER_MARKER = b"R1C243T4O5R6M7E8"
TRAILER_MARKER = b"Q7KV2T9MRX4B8N1Z"


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


def key_of(pass_phrase):
    """128-bit RC4 key: all 16 bytes of the MD5 digest of the pass phrase."""
    return hashlib.md5(pass_phrase).digest()


def raw_form(pass_phrase, plain):
    return HEADER_MARKER + rc4(key_of(pass_phrase), plain + TRAILER_MARKER)


def letter_pairs(raw):
    return "".join(chr(65 + b % 16) + chr(65 + b // 16) for b in raw)


def stored_form(module_key, plain):
    pass_phrase = bytes(c - 32 if 97 <= c <= 122 else c for c in module_key)
    return letter_pairs(raw_form(pass_phrase, plain))


def file_form(pass_phrase, contents, section=1000):
    """A file as the component encrypts it: the key stream restarts every section."""
    key = key_of(pass_phrase)
    return b"".join(rc4(key, contents[i:i + section]) for i in range(0, len(contents), section))


if __name__ == "__main__":
    # Self-check against the published vectors before anything relies on it.
    assert hashlib.md5(b"abc").hexdigest() == "900150983cd24fb0d6963f7d28e17f72"
    assert rc4(bytes.fromhex("0102030405060708090a0b0c0d0e0f10"), bytes(32)).hex() == (
        "9ac7cc9a609d1ef7b2932899cde41b97" "5248c4959014126a6e8a84f11d1a9e1c")
    assert rc4(key_of(b"ABC"), bytes(16)).hex() == "f122d049c0ee13322bccbc64aa2a0f5b"
    print("reference cipher agrees with the published vectors")
