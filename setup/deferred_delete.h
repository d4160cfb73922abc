// The -df mode: the deletion of a program folder at the next system start.
#pragma once
#include <string>

// The -df mode: deletes the folder named by argument 2 when it is a program
// folder; with -prompt, says so when it is refused.
void RunDeferredDelete();
