// The setup program's only way to speak: a message box without an owner window
// (texts in UTF-8, shown through the wide-character function).
#pragma once
#include <string>

// The button pressed (IDOK, IDYES, ...), or 0 when no box could be shown.
int ShowMessage(const std::string& text, const char* caption, unsigned flags);
