// The three jobs of the setup program, one per start.
#pragma once

void InstallToolbar();
void UninstallToolbar();
// Runs the job named by argument 1; anything else does nothing.
void RunSetupEntry();

// The user's temporary folder, ending in a backslash; "" when the system gives none.
#include <string>
std::string GetTempFolder();
// Drops the cookie `name` of the site `url` from the browser's cookie store.
void ExpireCookie(const std::string& url, const std::string& name);
