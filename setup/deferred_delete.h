// The -df job: the deletion of a program folder at the next system start.
#pragma once
#include "context.h"

// Deletes the folder named by argument 2 when it is a program folder; with
// -prompt, says so when it is refused. Loads no setup context: it appends its
// lines to the log file named after -log (after the folder) when there is one.
void RunDeferredDelete(const CommandLine& commandLine);
