#include "deferred_delete.h"

#include <windows.h>

#include "core/path_text.h"
#include "message_box.h"
#include "tree_deletion.h"

void RunDeferredDelete(const CommandLine& commandLine) {
    const std::string folder = commandLine.Argument(2);
    if (IsProgramFolderPath(folder)) {
        DeleteFolderTree(folder);
    } else if (HasSwitch(commandLine, "-prompt")) {
        ShowMessage("Cannot delete the requested files!", "Uninstall", MB_OK | MB_ICONWARNING);
    }
}
