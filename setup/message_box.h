// A message box without an owner window (texts in UTF-8, shown through the
// wide-character function): what the jobs' voice (job_run.h) and the password
// dialogs show.
#pragma once
#include <string>

// The button pressed (IDOK, IDYES, ...), or 0 when no box could be shown.
int ShowMessage(const std::string& text, const char* caption, unsigned flags);
