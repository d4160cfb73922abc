// The three jobs of the setup program, one per start.
#pragma once

void InstallToolbar();
void UninstallToolbar();
// Runs the job named by argument 1; anything else does nothing.
void RunSetupEntry();
