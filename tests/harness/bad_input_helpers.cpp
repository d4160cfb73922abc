/*
 * Prepares disk and registry state for a test run and reports afterwards what differs. The
 * long-path functions turn an ANSI path into a prefixed wide one before each system call, so that
 * deep trees can be built, listed and removed. The checking classes share one pattern: note a
 * state first, let the run happen, then read the state afresh and compare. TreeWatch and
 * RegistryLeftovers take their snapshot in the constructor, so they must be made before the run
 * starts. Their comparisons are set differences over names, which need both lists sorted.
 */
#include "bad_input_helpers.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>

#include "../../win32/handles.h"

namespace harness {

namespace {

std::string IncludeTrailingBackslash(const std::string& path) {
    return !path.empty() && path.back() != '\\' ? path + "\\" : path;
}

// The prefix switches off Windows' own path clean-up, so callers must pass a full path with
// backslashes and no "." or ".." parts. Trailing backslashes go, except in a drive root: "C:\t\"
// gives "\\?\C:\t", while "C:\" keeps its own.
std::wstring LongForm(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 3 && trimmed.back() == '\\') trimmed.pop_back();
    const int size = MultiByteToWideChar(CP_ACP, 0, trimmed.c_str(), -1, nullptr, 0);
    // With length -1 the returned size counts the closing null, which the string doesn't need
    // counted: "C:\t" gives 5, so 4 characters are kept.
    std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) MultiByteToWideChar(CP_ACP, 0, trimmed.c_str(), -1, wide.data(), size);
    return L"\\\\?\\" + wide;
}

std::string Narrow(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

DWORD AttributesLong(const std::string& path) { return GetFileAttributesW(LongForm(path).c_str()); }

// Depth-first walk. `base` ends in a backslash and `relative` is empty or ends in one, so the
// parts join without a separator. A folder that can't be opened adds nothing.
void ListLongInto(const std::string& base, const std::string& relative, std::vector<std::string>& out) {
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((LongForm(base + relative) + L"\\*").c_str(), &entry));
    if (!find) return;
    do {
        const std::string name = Narrow(entry.cFileName);
        if (name == "." || name == "..") continue;
        // Tested before the directory bit, because a link to a folder carries both; the other
        // order would walk into its target, perhaps in a circle.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            out.push_back(relative + name + "@");
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(relative + name + "\\");
            ListLongInto(base, relative + name + "\\", out);
        } else {
            out.push_back(relative + name);
        }
    } while (FindNextFileW(find.get(), &entry));
}

}  // namespace

// ---- paths of any length -------------------------------------------------

void MakeFoldersLong(const std::string& path) {
    std::string folder = path;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // Ends the recursion at a drive such as "C:" or at the first ancestor that is already there.
    if (folder.size() <= 2 || ExistsLong(folder)) return;
    const size_t parent = folder.find_last_of('\\');
    // Parents come first, since CreateDirectoryW makes one level only. For "C:\a\b" the last
    // backslash is at 4, so "C:\a" is made first; there it is at 2 and the recursion stops.
    if (parent != std::string::npos && parent > 2) MakeFoldersLong(folder.substr(0, parent));
    // A failed call is accepted when the path exists by now, as when another process made it in
    // between.
    if (!CreateDirectoryW(LongForm(folder).c_str(), nullptr) && !ExistsLong(folder))
        throw std::runtime_error("cannot make folder " + folder);
}

void WriteFileLong(const std::string& path, const std::string& bytes) {
    MakeFoldersLong(path.substr(0, path.find_last_of('\\')));
    UniqueFileHandle file(CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw std::runtime_error("cannot write " + path);
}

bool ExistsLong(const std::string& path) { return AttributesLong(path) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> ListTreeLong(const std::string& folder) {
    std::vector<std::string> entries;
    ListLongInto(IncludeTrailingBackslash(folder), "", entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Failed deletions aren't reported; a caller that must be certain asks ExistsLong afterwards. A
// link left inside keeps its folder, and the folders above it, from being removed, because
// RemoveDirectoryW takes only empty ones.
void RemoveTreeLong(const std::string& path) {
    const DWORD attributes = AttributesLong(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
    const std::wstring wide = LongForm(path);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(wide.c_str());
        return;
    }
    std::string folder = path;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // The names are gathered before anything is deleted, so that the search handle is out of scope
    // by then; an open search would keep the folder in use.
    std::vector<std::string> names;
    {
        WIN32_FIND_DATAW entry;
        UniqueFindHandle find(FindFirstFileW((wide + L"\\*").c_str(), &entry));
        if (find) {
            do {
                const std::string name = Narrow(entry.cFileName);
                if (name != "." && name != "..") names.push_back(name);
            } while (FindNextFileW(find.get(), &entry));
        }
    }
    for (const std::string& name : names) RemoveTreeLong(folder + "\\" + name);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(wide.c_str());
}

// ---- files that must survive -------------------------------------------

Bystanders::~Bystanders() {
    for (const auto& [path, text] : files_) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
        // Its folder too, when nothing else is in it.
        RemoveDirectoryA(path.substr(0, path.find_last_of('\\')).c_str());
    }
}

void Bystanders::Plant(const std::string& path) {
    // The path is part of the text, so one bystander copied over another still shows as changed.
    const std::string text = "bystander: " + path;
    WriteFileBytes(path, text);
    files_[path] = text;
}

void Bystanders::Replant() {
    for (const auto& [path, text] : files_) {
        // A run may have left the file read-only, which would block writing it again.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteFileBytes(path, text);
    }
}

// A planted text is never empty, so an empty read can't pass for an intact file.
std::vector<std::string> Bystanders::Lost() const {
    std::vector<std::string> lost;
    for (const auto& [path, text] : files_)
        if (ReadFileBytes(path) != text) lost.push_back(path);
    return lost;
}

// ---- what changed outside -------------------------------------------------

static std::vector<std::string> Snapshot(const std::vector<std::string>& roots) {
    std::vector<std::string> entries;
    for (const std::string& root : roots)
        for (const std::string& entry : ListTree(root)) entries.push_back(root + entry);
    // Sorting each root's entries alone wouldn't do: set_difference needs the joined list in
    // order.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// `roots` has been moved from by the time the snapshot is taken, so it reads roots_, which is
// declared, and therefore initialised, before before_.
TreeWatch::TreeWatch(std::vector<std::string> roots) : roots_(std::move(roots)), before_(Snapshot(roots_)) {}

std::vector<std::string> TreeWatch::ChangesOutside(const std::vector<std::string>& allowedFolders) const {
    const std::vector<std::string> after = Snapshot(roots_);
    // The closing backslash keeps similar names apart: "C:\t\" allows "C:\T\x.txt" but not
    // "C:\temp\x.txt". An empty folder name would allow every path.
    const auto allowed = [&](const std::string& path) {
        for (const std::string& folder : allowedFolders) {
            // The folder itself and everything below it, names compared without case.
            const std::string inside = IncludeTrailingBackslash(folder);
            if (path.size() >= inside.size() && lstrcmpiA(path.substr(0, inside.size()).c_str(), inside.c_str()) == 0)
                return true;
        }
        return false;
    };
    std::vector<std::string> changes;
    std::vector<std::string> added;
    std::vector<std::string> removed;
    // Only names are compared, so a file whose contents alone changed appears in neither list.
    std::set_difference(after.begin(), after.end(), before_.begin(), before_.end(), std::back_inserter(added));
    std::set_difference(before_.begin(), before_.end(), after.begin(), after.end(), std::back_inserter(removed));
    for (const std::string& path : added)
        if (!allowed(path)) changes.push_back("+" + path);
    for (const std::string& path : removed)
        if (!allowed(path)) changes.push_back("-" + path);
    return changes;
}

// ---- registry leftovers ---------------------------------------------------

std::vector<std::string> RegSubkeyNames(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    UniqueRegKey opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        char name[1024];
        // Set anew on each pass, because the call replaces the buffer size with the length of the
        // name it found.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(opened.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The member order matters here too: both lists are read through root_ and key_.
RegistryLeftovers::RegistryLeftovers(HKEY root, std::string key)
    : root_(root), key_(std::move(key)), values_(RegValueNames(root_, key_)), subkeys_(RegSubkeyNames(root_, key_)) {}

RegistryLeftovers::~RegistryLeftovers() { RemoveNew(); }

// Both lists must be sorted: {a, b, c} now against {a, c} before gives {b}.
static std::vector<std::string> Added(const std::vector<std::string>& now, const std::vector<std::string>& before) {
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

std::vector<std::string> RegistryLeftovers::NewValues() const { return Added(RegValueNames(root_, key_), values_); }

std::vector<std::string> RegistryLeftovers::NewSubkeys() const {
    return Added(RegSubkeyNames(root_, key_), subkeys_);
}

void RegistryLeftovers::RemoveNew() {
    // Each list is complete before its first deletion, so deleting can't shift an enumeration
    // under way. Additions inside a subkey that was already there aren't noticed, as only one
    // level is compared.
    for (const std::string& name : NewValues()) DeleteRegValue(root_, key_, name);
    for (const std::string& name : NewSubkeys()) DeleteRegTree(root_, key_ + "\\" + name);
}

// ---- timing ---------------------------------------------------------------

TimedRun RunTimed(const std::string& commandLine, const DialogHandler& handler, DWORD timeoutMs,
                  const std::string& folder) {
    // The steady clock isn't moved by changes to the system time, so the difference can't be
    // negative.
    const auto start = std::chrono::steady_clock::now();
    TimedRun timed;
    timed.run = RunProgram(commandLine, handler, timeoutMs, folder);
    timed.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return timed;
}

}  // namespace harness
