// kestrova-cipher: the text cipher on the command line, for the toolbar's
// developers and for tests. Texts are bytes; "hex:" followed by hex digits gives
// any bytes, other arguments are taken as they are.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "component_cipher.h"
#include "path_text.h"
#include "setup_cipher.h"
#include "stored_form.h"

namespace {

const char kUsage[] =
    "usage: kestrova-cipher COMMAND ARGUMENTS\n"
    "  encrypt PASSPHRASE TEXT     raw form (hex) and stored form, as the component encrypts\n"
    "  decrypt PASSPHRASE RAWHEX   plain text of a raw form, as the component decrypts\n"
    "  store MODULEKEY TEXT        stored form of a value for the registry (the module key,\n"
    "                              upper-cased, is the pass phrase), as the toolbar writes it\n"
    "  read MODULEKEY STORED       plain text of a stored value, as the setup program reads it\n"
    "TEXT, PASSPHRASE and MODULEKEY may be given as hex:414243 for any bytes.\n";

// The loop variable is unsigned so that bytes from 0x80 up do not turn into negative indexes. Byte
// 0x4A gives digits[4] and digits[10], "4a".
std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// Takes digits of either case: "4A" becomes 4 * 16 + 10 = 74. An empty text gives empty bytes,
// while an odd length or any other character gives nullopt.
std::optional<std::string> FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (size_t j = i; j < i + 2; ++j) {
            char c = hex[j];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// The prefix is matched in lower case only, and "hex:" alone means an empty text. A text that
// itself begins with "hex:" has to be passed in hex, starting hex:6865783a.
std::optional<std::string> Argument(const char* text) {
    std::string argument(text);
    if (argument.compare(0, 4, "hex:") == 0) return FromHex(argument.substr(4));
    return argument;
}

// fwrite goes by the length, so zero bytes inside the value are printed too; %s would stop at the
// first one.
void PrintLine(const char* name, const std::string& value) {
    printf("%s: ", name);
    fwrite(value.data(), 1, value.size(), stdout);
    printf("\n");
}

// The component ends texts at their first zero byte; so does this tool for them.
int Encrypt(const std::string& passPhrase, const std::string& text, bool asModuleKey) {
    // "store" upper-cases the key here and "read" does the same in main. The two must stay alike,
    // or a stored value could not be read back with the same key.
    std::string phrase = asModuleKey ? UpperAsciiLetters(passPhrase) : passPhrase;
    auto raw = EncryptToRawForm(phrase.c_str(), text.c_str());
    auto stored = EncryptToStoredForm(phrase.c_str(), text.c_str());
    if (!raw || !stored) {
        fputs("kestrova-cipher: no key could be made or the encryption failed\n", stderr);
        return 1;
    }
    std::string bytes(raw->view());
    PrintLine("raw", ToHex(bytes));
    PrintLine("stored", *stored);
    // Only a warning: it goes to stderr and the exit code stays 0, so a script reading stdout
    // still gets both forms.
    if (bytes.find('\0') != std::string::npos)
        fprintf(stderr, "kestrova-cipher: the ciphertext holds a zero byte: the component refuses this text "
                        "(EncryptString fails), the stored form above is still readable by the setup program\n");
    return 0;
}

// The hex line shows exactly what came out when the plain text holds line breaks or unprintable
// bytes.
int PrintPlain(const std::string& plain) {
    PrintLine("plain", plain);
    PrintLine("plain-hex", ToHex(plain));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every command takes exactly two arguments. Exit code 2 means wrong usage or malformed hex, 1
    // means that the cipher gave no result.
    if (argc != 4) {
        fputs(kUsage, stderr);
        return 2;
    }
    std::string command = argv[1];
    // Decoded before the command is looked at, so a bad hex: argument is reported even when the
    // command is unknown.
    auto first = Argument(argv[2]);
    if (!first) {
        fputs("kestrova-cipher: bad hex: argument\n", stderr);
        return 2;
    }
    if (command == "encrypt" || command == "store") {
        auto text = Argument(argv[3]);
        if (!text) {
            fputs("kestrova-cipher: bad hex: argument\n", stderr);
            return 2;
        }
        return Encrypt(*first, *text, command == "store");
    }
    if (command == "decrypt") {
        // RAWHEX is always hex and takes no "hex:" prefix: the "h" is not a hex digit, so such an
        // argument is refused.
        auto raw = FromHex(argv[3]);
        if (!raw) {
            fputs("kestrova-cipher: RAWHEX must be hex digits, two per byte\n", stderr);
            return 2;
        }
        // Both texts are passed as C strings, so a 00 in RAWHEX ends the ciphertext there: 610062
        // is decrypted as the single byte 61.
        auto plain = DecryptText(first->c_str(), raw->c_str());
        if (!plain) {
            fprintf(stderr, "kestrova-cipher: no key could be made or the decryption failed\n");
            return 1;
        }
        return PrintPlain(std::string(plain->view()));
    }
    if (command == "read") {
        // The stored value is passed on as typed; a "hex:" prefix is not decoded here.
        auto plain = LetterPairsToText(argv[3], UpperAsciiLetters(*first));
        if (!plain) {
            fputs("kestrova-cipher: no key could be made\n", stderr);
            return 1;
        }
        return PrintPlain(*plain);
    }
    fputs(kUsage, stderr);
    return 2;
}
