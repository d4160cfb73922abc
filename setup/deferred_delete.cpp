#include "deferred_delete.h"

#include <windows.h>

#include "core/command_line.h"
#include "core/log_line.h"
#include "core/path_text.h"
#include "message_box.h"
#include "setup_log.h"
#include "tree_deletion.h"

void RunDeferredDelete(const CommandLine& commandLine) {
    const std::string folder = commandLine.Argument(2);
    // The uninstall that wrote the deferred-deletion entry passed on its log
    // file after the folder; the -df job has no toolbar.ini of its own.
    const std::string logFile =
        ResolveLogFile(ArgumentAfterSwitch(commandLine.arguments, 3, "-log"), FolderPart(commandLine.Argument(0)));
    const auto log = [&](const std::string& detail, const std::string& outcome) {
        AppendLogLine(logFile, "-df", "delete folder", {detail}, outcome);
    };
    if (IsProgramFolderPath(folder)) {
        log(folder, "starting");
        DeleteFolderTree(folder);
        if (!logFile.empty()) log(folder, FolderDeletionOutcome(folder));
    } else {
        log(folder, "refused: not a path in a program folder");
        if (HasSwitch(commandLine, "-prompt"))
            ShowMessage("Cannot delete the requested files!", "Uninstall", MB_OK | MB_ICONWARNING);
    }
}
