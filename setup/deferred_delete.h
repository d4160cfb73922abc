// The deletion of a program folder at the next system start: the uninstall
// hands the folder over, and the -df job that the next start runs deletes it.
#pragma once
#include "context.h"
#include "job_run.h"

// Deletes the folder named by argument 2 when it is a program folder, both
// as given and as the system resolves it (DeferredDeletionAccepts), and works
// on the resolved folder; with -prompt, says so when it is refused. Loads no setup context: it appends its
// lines to the log file named after -log (after the folder) when there is one.
// After a deletion, a program that runs from the user's temporary folder (the
// copy the uninstall left there for this job) has the next start delete it.
void RunDeferredDelete(const CommandLine& commandLine);

// Whether the -df job deletes `folder`: "progra" and a later backslash in the
// text given and in the folder the system resolves it to ("." and ".." parts,
// "\\?\" and "\\.\" prefixes, trailing dots and blanks), which the tree
// deletion accepts too (IsDeletableFolder). A plain path is its own resolution.
bool DeferredDeletionAccepts(const std::string& folder);

// Hands the program folder to the next start. First to the system's own
// deletion at boot, which needs nobody to log on and asks nothing, when only
// administrators can change the folder (OnlyAdministratorsCanChangeFolder):
// then no copy and no RunOnce entry are made. Otherwise, or when the system
// refuses an entry, to the -df job: a copy of the program in the temporary
// folder, started once by RunOnce with -df when an administrator logs on,
// where the -df job accepts the folder and its command fits RunOnce's limit
// (the -log part is left out first). When neither way works, the folder is
// named for deletion by hand in the job's leftovers (after the warning "Can
// not run uninstall process!" when the copy failed): nothing of the toolbar is
// active any more, so it keeps no entry in the list.
void HandProgramFolderToNextStart(JobRun& job);
