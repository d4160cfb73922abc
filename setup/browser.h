// Pages handed to the user's browser.
#pragma once
#include <string>

// Hands `page`, unchanged, to the program of the default browser command
// (HKCR htmlfile\shell\open\command: its first text in double quotes). False
// when no such command, or no quoted program in it, is registered.
bool OpenInDefaultBrowser(const std::string& page);
