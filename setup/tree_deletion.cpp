#include "tree_deletion.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "../win32/handles.h"
#include "core/folder_guards.h"
#include "core/path_text.h"
#include "files.h"
#include "wide_text.h"

namespace {

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// The tree as the walk reaches it, and where the system resolves its root.
struct Tree {
    std::string walkedRoot;  // the given folder, ending in one backslash
    std::string rootFinalPath;
};

// Opens the entry itself, not what a link leads to where the system can tell
// them apart; others may go on reading it meanwhile. A folder is named without
// its trailing backslash, which would lead through a link.
UniqueFileHandle OpenEntry(std::string path, DWORD access) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return UniqueFileHandle(CreateFileW(WideText(path).c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The entry at `relative` below the root, opened, when the system resolves it
// to that very place; no handle for an entry that leads elsewhere (a link) or
// cannot be opened.
UniqueFileHandle OpenEntryInTree(const Tree& tree, const std::string& relative, DWORD access) {
    UniqueFileHandle entry = OpenEntry(tree.walkedRoot + relative, access);
    if (entry && !IsFinalPathBelow(FinalPathOf(entry.get()), tree.rootFinalPath, relative)) entry.reset();
    return entry;
}

// Deletes a file or an empty folder through the handle that was checked, so
// nothing can be put in its place between the check and the deletion. The
// system refuses read-only files and folders that are not empty: they stay.
void DeleteEntryInTree(const Tree& tree, const std::string& relative) {
    UniqueFileHandle entry = OpenEntryInTree(tree, relative, DELETE);
    if (!entry) return;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

// The tree at `folder`, when DeleteFolderTree may work on it.
std::optional<Tree> OpenTree(const std::string& folder) {
    if (!IsDeletableFolder(folder)) return std::nullopt;
    // Asked with a trailing backslash, the system describes a link's target.
    std::string root = folder;
    while (!root.empty() && root.back() == '\\') root.pop_back();
    const DWORD rootAttributes = GetFileAttributesW(WideText(root).c_str());
    if (rootAttributes == INVALID_FILE_ATTRIBUTES || !(rootAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        IsLink(rootAttributes))
        return std::nullopt;
    Tree tree{root + "\\", {}};
    {
        UniqueFileHandle rootEntry = OpenEntry(root, FILE_READ_ATTRIBUTES);
        if (!rootEntry) return std::nullopt;
        tree.rootFinalPath = FinalPathOf(rootEntry.get());
    }
    if (tree.rootFinalPath.empty()) return std::nullopt;
    return tree;
}

// Calls `onFile(relative)` for every file of the tree as it is found, and
// returns its folders relative to the root, breadth first: every folder stands
// after its parent. Links and folders whose names begin with a dot are not entered.
template <typename OnFile>
std::vector<std::string> WalkTree(const Tree& tree, OnFile onFile) {
    std::vector<std::string> workList{""};
    for (size_t index = 0; index < workList.size(); ++index) {
        const std::string current = workList[index];
        WIN32_FIND_DATAW entry;
        UniqueFindHandle find(FindFirstFileW(WideText(tree.walkedRoot + current + "*.*").c_str(), &entry));
        if (!find) continue;
        do {
            const std::string name = Utf8(entry.cFileName);
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                onFile(current + name);
            } else if (name[0] != '.' && !IsLink(entry.dwFileAttributes) &&
                       OpenEntryInTree(tree, current + name, FILE_READ_ATTRIBUTES)) {
                workList.push_back(current + name + "\\");
            }
        } while (FindNextFileW(find.get(), &entry));
    }
    return workList;
}

}  // namespace

void DeleteFolderTree(const std::string& folder) {
    const std::optional<Tree> tree = OpenTree(folder);
    if (!tree) return;
    const std::vector<std::string> folders =
        WalkTree(*tree, [&tree](const std::string& relative) { DeleteEntryInTree(*tree, relative); });
    for (size_t index = folders.size(); index > 0; --index) DeleteEntryInTree(*tree, folders[index - 1]);
}

Outcome ScheduleFolderTreeDeletionAtNextStart(const std::string& folder) {
    const std::optional<Tree> tree = OpenTree(folder);
    if (!tree) return Outcome::Failure(ERROR_ACCESS_DENIED);
    Outcome scheduled;
    // Only what resolves to the walked place is handed over: the system's own
    // deletion at the start would follow a file link to its target.
    const auto schedule = [&](const std::string& relative) {
        if (!OpenEntryInTree(*tree, relative, FILE_READ_ATTRIBUTES)) return;
        std::string path = tree->walkedRoot + relative;
        if (!path.empty() && path.back() == '\\') path.pop_back();
        scheduled &= Outcome::FromBool(MoveFileExW(WideText(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    };
    const std::vector<std::string> folders = WalkTree(*tree, schedule);
    for (size_t index = folders.size(); index > 0; --index) schedule(folders[index - 1]);
    return scheduled;
}
