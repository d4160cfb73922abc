/*
 * Encrypts to the raw form, then spells it as letters, passing a failed encryption on as nullopt.
 */
#include "stored_form.h"

#include "component_cipher.h"
#include "letter_pairs.h"

std::optional<std::string> EncryptToStoredForm(const char* passPhrase, const char* plainText) {
    std::optional<ByteBuffer> raw = EncryptToRawForm(passPhrase, plainText);
    if (!raw) return std::nullopt;
    return TextToLetterPairs(raw->view());
}
