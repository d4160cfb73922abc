#include "password_store.h"

#include <windows.h>

#include "cipher/setup_cipher.h"
#include "registry.h"
#include "wide_text.h"

const char kDefaultPasswordServer[] =
    "http://passwords.kestrova.example:8080/web-client/PasswordController/passwordController.jsp";

namespace {

// The plain text of a stored value; nullopt when the system gives no key.
std::optional<std::string> DecodeStoredValue(const SetupContext& context, const std::string& stored) {
    return LetterPairsToText(AnsiBytes(stored), StoredValuePassPhrase(context));
}

std::string OptionsKey(const SetupContext& context) { return GetBaseKey(context) + "\\Options"; }

}  // namespace

std::optional<std::string> FallbackPassword(const SetupContext& context) {
    const std::string stored = context.config.Read("Settings", "FallbackPass");
    return stored.empty() ? std::string() : DecodeStoredValue(context, stored);
}

std::optional<std::string> GetSuperPassword(const SetupContext& context) {
    const std::string stored = ReadRegistryText(HKEY_LOCAL_MACHINE, OptionsKey(context), "SuperPass");
    if (stored.empty()) return FallbackPassword(context);
    return DecodeStoredValue(context, stored);
}

std::optional<std::string> GetPasswordHint(const SetupContext& context) {
    return DecodeStoredValue(context, ReadRegistryText(HKEY_LOCAL_MACHINE, OptionsKey(context), "SuperHint"));
}

std::optional<std::string> GetSupervisorMail(const SetupContext& context) {
    return DecodeStoredValue(context, ReadRegistryText(context.userRoot, OptionsKey(context), "SuperMail"));
}

std::string PasswordServerAddress(const SetupContext& context) {
    return context.config.Read("Settings", "PasswordServer", kDefaultPasswordServer);
}
