// The -df job: the deletion of a program folder at the next system start.
#pragma once
#include "context.h"

// Deletes the folder named by argument 2 when it is a program folder; with
// -prompt, says so when it is refused. Loads no setup context: it appends its
// lines to the log file named after -log (after the folder) when there is one.
// After a deletion, a program that runs from the user's temporary folder (the
// copy the uninstall left there for this job) has the next start delete it.
void RunDeferredDelete(const CommandLine& commandLine);
