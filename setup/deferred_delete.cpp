#include "deferred_delete.h"

#include <windows.h>

#include "core/path_text.h"
#include "environment.h"
#include "tree_deletion.h"

void RunDeferredDelete() {
    const std::string folder = Argument(2);
    if (IsProgramFolderPath(folder)) {
        DeleteFolderTree(folder);
    } else if (HasSwitch("-prompt")) {
        ShowMessage("Cannot delete the requested files!", "Uninstall", MB_OK | MB_ICONWARNING);
    }
}
