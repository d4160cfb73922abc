// The supervisor's stored values and the settings of the password check and
// the delivery.
//
// Stored values (stored letter-pair form, decoded with the module key; only
// REG_SZ values count):
//   HKLM base key\Options SuperPass, SuperHint
//   base key\Options SuperMail under the per-user root (SetupContext::userRoot):
//                   the desk user's hive, which a child at the desk can
//                   write; the delivery dialog shows the address before
//                   anything is sent.
// Settings, toolbar.ini beside the program, section [Settings]:
//   FallbackPass    the fallback password in the same stored form; the
//                   expected password when SuperPass is absent or empty.
//   PasswordServer  the URL the delivery is posted to; kDefaultPasswordServer
//                   when not set.
// Each stored value reads as nullopt when it cannot be decoded because the
// system gives no key; nothing here shows anything (the dialogs tell it).
#pragma once
#include <optional>
#include <string>

#include "context.h"

extern const char kDefaultPasswordServer[];

// The expected password: SuperPass decoded, or the fallback password when
// SuperPass is absent or empty (a value that decodes to nothing gives "").
std::optional<std::string> GetSuperPassword(const SetupContext& context);
// The fallback password from the setting, decoded; "" when it is not set.
std::optional<std::string> FallbackPassword(const SetupContext& context);
// SuperHint decoded.
std::optional<std::string> GetPasswordHint(const SetupContext& context);
// SuperMail decoded: where the delivery sends the password.
std::optional<std::string> GetSupervisorMail(const SetupContext& context);
// The password server's URL from the setting, or the default.
std::string PasswordServerAddress(const SetupContext& context);
