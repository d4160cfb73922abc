#include "tree_deletion.h"

#include <windows.h>

#include <vector>

#include "../win32/handles.h"
#include "core/path_text.h"

namespace {

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

}  // namespace

void DeleteFolderTree(const std::string& folder) {
    if (!IsDeletableFolder(folder)) return;
    // Asked with a trailing backslash, the system describes a link's target.
    std::string entry = folder;
    while (!entry.empty() && entry.back() == '\\') entry.pop_back();
    const DWORD rootAttributes = GetFileAttributesA(entry.c_str());
    if (rootAttributes != INVALID_FILE_ATTRIBUTES && IsLink(rootAttributes)) return;

    // Breadth first: every folder stands after its parent.
    std::vector<std::string> workList{IncludeBackslash(folder)};
    for (size_t index = 0; index < workList.size(); ++index) {
        const std::string current = workList[index];
        WIN32_FIND_DATAA entry;
        UniqueFindHandle find(FindFirstFileA((current + "*.*").c_str(), &entry));
        if (!find) continue;
        do {
            const std::string name = entry.cFileName;
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileA((current + name).c_str());
            } else if (name[0] != '.' && !IsLink(entry.dwFileAttributes)) {
                workList.push_back(current + name + "\\");
            }
        } while (FindNextFileA(find.get(), &entry));
    }
    for (size_t index = workList.size(); index > 0; --index) RemoveDirectoryA(workList[index - 1].c_str());
}
