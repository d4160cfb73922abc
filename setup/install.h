// The -install job: installs the toolbar from the folder the program lies in.
#pragma once
#include "context.h"

// Loads the setup context, installs, and releases it again. Every message is shown.
void InstallToolbar(const CommandLine& commandLine);
