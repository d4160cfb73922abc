/*
 * Reads the supervisor's values from the registry and the settings from the configuration. The
 * registry readers share OptionsKey for the path and DecodeStoredValue for the text, which turns a
 * failed decoding into a message and an empty string, so callers cannot tell that failure from an
 * empty value. Nothing is kept here between calls.
 */
#include "password_store.h"

#include <windows.h>

#include "cipher/setup_cipher.h"
#include "job_run.h"
#include "registry.h"
#include "wide_text.h"

const char kDefaultPasswordServer[] =
    "http://passwords.kestrova.example:8080/web-client/PasswordController/passwordController.jsp";

namespace {

// The plain text of a stored value; when the system gives no key that is
// shown, and the value reads as empty.
std::string DecodeStoredValue(const SetupContext& context, const std::string& stored) {
    std::optional<std::string> plain = LetterPairsToText(AnsiBytes(stored), StoredValuePassPhrase(context));
    if (!plain) TellFromPasswordDialog(context, "System error: RC4ToText SetKey", "uninstall");
    return plain.value_or(std::string());
}

std::string OptionsKey(const SetupContext& context) { return GetBaseKey(context) + "\\Options"; }

}  // namespace

std::string FallbackPassword(const SetupContext& context) {
    const std::string stored = context.config.Read("Settings", "FallbackPass");
    // An unset fallback returns before the decoder, so it cannot raise the key error message.
    return stored.empty() ? std::string() : DecodeStoredValue(context, stored);
}

std::string GetSuperPassword(const SetupContext& context) {
    const std::string stored = ReadRegistryText(HKEY_LOCAL_MACHINE, OptionsKey(context), "SuperPass");
    if (stored.empty()) return FallbackPassword(context);
    return DecodeStoredValue(context, stored);
}

std::string GetPasswordHint(const SetupContext& context) {
    return DecodeStoredValue(context, ReadRegistryText(HKEY_LOCAL_MACHINE, OptionsKey(context), "SuperHint"));
}

std::string GetSupervisorMail(const SetupContext& context) {
    // Read from the current user's hive, unlike the password and the hint, so the address depends
    // on the account running the program.
    return DecodeStoredValue(context, ReadRegistryText(HKEY_CURRENT_USER, OptionsKey(context), "SuperMail"));
}

std::string PasswordServerAddress(const SetupContext& context) {
    return context.config.Read("Settings", "PasswordServer", kDefaultPasswordServer);
}
