/*
 * Lets a test set up and inspect the system around a program under test: registry, files, links,
 * dialogs and threads. The central path is a poll. RunProgram starts a program, looks for new
 * dialog windows, has DescribeDialog read each one (its icon through a hook inside the dialog's
 * own thread) and passes it to the handler, whose PressButton posts the answer. The cookie helpers
 * run their tool along the same path, while links are made by Unix commands whose effect is polled
 * for. Many setup steps throw std::runtime_error, whereas look-ups answer nullopt, false or an
 * empty result. Function statics keep the two program folders and the icon probe between calls.
 */
#include "harness.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>

#include "../../win32/handles.h"
#include "probe/dialog_probe.h"
#include "started_programs.h"

namespace harness {

// Converts in two calls, the first only measuring. The length is passed explicitly, so zeros
// inside the text survive and no terminator is counted. Empty text returns early because the
// system call treats a length of 0 as an error.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

namespace {

using WineDosName = WCHAR*(CDECL*)(const char*);
using WineUnixName = char*(CDECL*)(const WCHAR*);

// Null when kernel32 lacks the export, which is how the path functions notice that they do not run
// under Wine. The step through void* allows the cast to an unrelated function type.
template <typename Function>
Function Kernel32Export(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// With -1 as the input length the returned size counts the terminator: "abc" gives 4, so the
// string gets 3 characters and the fourth lands on its own closing zero. A size of 0 (failure) or
// 1 (empty text) gives "".
std::string Narrow(const WCHAR* wide) {
    int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

// Narrow in the other direction; size again includes the terminator, hence the - 1.
std::wstring Widen(const std::string& text) {
    int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    return wide;
}

std::string ClassName(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The window may belong to a program that hangs, so the text is asked for with a 2 s limit instead
// of a plain SendMessage, which could block the test for good. A window that does not answer gives
// "", the same as one without text. At most 8191 characters are returned.
std::string WindowText(HWND window) {
    char text[8192] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                             2000, &copied))
        return {};
    return std::string(text, std::min<size_t>(copied, sizeof text - 1));
}

// Opens the key, or creates it with any missing parents. The caller owns the handle, which closes
// with the returned object.
UniqueRegKey CreateKey(HKEY root, const std::string& key) {
    UniqueRegKey opened;
    const LONG status =
        RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, opened.put(), nullptr);
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot create key " + key + " (error " + std::to_string(status) + ")");
    return opened;
}

}  // namespace

// ---- paths -------------------------------------------------------------

std::string UnixToWindowsPath(const std::string& unixPath) {
    auto toDos = Kernel32Export<WineDosName>("wine_get_dos_file_name");
    // Without Wine's export there is nothing to translate, so the path comes back unchanged; ""
    // means that Wine had no answer.
    if (!toDos) return unixPath;
    WCHAR* wide = toDos(unixPath.c_str());
    if (!wide) return {};
    std::string path = Narrow(wide);
    // Wine allocates the returned string on the process heap, so it must go back there and not to
    // free or delete.
    HeapFree(GetProcessHeap(), 0, wide);
    return path;
}

std::string WindowsToUnixPath(const std::string& windowsPath) {
    auto toUnix = Kernel32Export<WineUnixName>("wine_get_unix_file_name");
    if (!toUnix) return windowsPath;
    char* narrow = toUnix(Widen(windowsPath).c_str());
    if (!narrow) return {};
    std::string path = narrow;
    HeapFree(GetProcessHeap(), 0, narrow);
    return path;
}

// The + 1 keeps the final backslash, so file names can be appended directly. Without a backslash,
// npos + 1 wraps to 0 and the result is "".
std::string ThisProgramFolder() {
    char path[MAX_PATH * 4] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text = path;
    return text.substr(0, text.find_last_of('\\') + 1);
}

std::string BuildFolder() {
    std::string folder = UnixToWindowsPath(HARNESS_BUILD_DIR);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

// Read through the wide function and converted to UTF-8, so a user name outside the ANSI code page
// survives in the path.
std::string TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    std::string folder = Utf8(std::wstring(buffer, length));
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

// Whatever an earlier run left under this name is removed first. The name must be unique among
// tests that run at the same time, or one would delete the other's files.
std::string FreshFolder(const std::string& name) {
    std::string folder = "C:\\tests\\" + name + "\\";
    RemoveTree(folder);
    MakeFolders(folder);
    return folder;
}

namespace {
// A folder named by the environment that the system gave this process.
std::string FolderFromEnvironment(const char* variable) {
    char buffer[MAX_PATH * 4] = {};
    const DWORD length = GetEnvironmentVariableA(variable, buffer, sizeof buffer);
    // 0 means that the variable is missing or empty. For a buffer that is too small the call
    // returns the size it needs, so a length of sizeof buffer or more means that nothing usable
    // was copied. Past this check the folder has at least one character, which back() below
    // requires.
    if (length == 0 || length >= sizeof buffer) throw std::runtime_error(std::string("no ") + variable + " folder");
    std::string folder(buffer, length);
    if (folder.back() != '\\') folder += '\\';
    return folder;
}
}  // namespace

std::string ProgramFilesFolder() {
    // Kept from the first call on, so later changes to the environment do not show. If the look-up
    // throws, the static stays unset and the next call tries again.
    static const std::string folder = FolderFromEnvironment("ProgramFiles");
    return folder;
}

std::string CommonFilesFolder() {
    static const std::string folder = FolderFromEnvironment("CommonProgramFiles");
    return folder;
}

std::string SetupProgramBuilt() { return BuildFolder() + "setup\\uninstall.exe"; }

// Nothing is escaped, so the text must not contain a quote or end in a backslash: the usual
// argument parsing reads a backslash before the closing quote as escaping it.
std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// ---- registry ----------------------------------------------------------

void SetRegValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const std::string& data) {
    UniqueRegKey opened = CreateKey(root, key);
    // A null name addresses the key's default value, which the helpers here write as "". The data
    // goes in byte for byte, so the caller provides any terminator.
    if (RegSetValueExA(opened.get(), name.empty() ? nullptr : name.c_str(), 0, type,
                       reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set value " + key + " " + name);
}

// The stored size of a registry string includes its terminator: "ab" is stored as 3 bytes. The
// zero is added as a one-character std::string because appending the literal "\0" would add
// nothing.
void SetRegString(HKEY root, const std::string& key, const std::string& name, const std::string& text, DWORD type) {
    SetRegValue(root, key, name, type, text + std::string(1, '\0'));
}

void SetRegDword(HKEY root, const std::string& key, const std::string& name, DWORD value) {
    // The value's four bytes in memory order: 1 is stored as 01 00 00 00.
    SetRegValue(root, key, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

// Asks for the size first, then for the data. A missing key, a missing value and a refused read
// all give nullopt, and so does a value that grew between the two queries.
std::optional<RegValue> GetRegValue(HKEY root, const std::string& key, const std::string& name) {
    UniqueRegKey opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) return std::nullopt;
    const char* valueName = name.empty() ? nullptr : name.c_str();
    RegValue value;
    DWORD size = 0;
    if (RegQueryValueExA(opened.get(), valueName, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.assign(size, '\0');
    if (RegQueryValueExA(opened.get(), valueName, nullptr, &value.type, reinterpret_cast<BYTE*>(value.data.data()),
                         &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second query reports what it really wrote, which is less if the value shrank in between.
    value.data.resize(size);
    return value;
}

// The type is not checked, so a REG_DWORD comes back as its raw bytes. Just one closing zero is
// removed, and a string stored without one is returned whole.
std::optional<std::string> GetRegString(HKEY root, const std::string& key, const std::string& name) {
    auto value = GetRegValue(root, key, name);
    if (!value) return std::nullopt;
    std::string text = value->data;
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// Asks whether the key can be opened for reading, so a key held by a WriteRefusingKey with
// refuseReading counts as absent.
bool RegKeyExists(HKEY root, const std::string& key) {
    UniqueRegKey opened;
    return RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) == ERROR_SUCCESS;
}

// The second call removes the key itself should the first have left it. Both results are ignored,
// so deleting a key that does not exist is no error.
void DeleteRegTree(HKEY root, const std::string& key) { RegDeleteTreeA(root, key.c_str()), RegDeleteKeyA(root, key.c_str()); }

void DeleteRegValue(HKEY root, const std::string& key, const std::string& name) {
    UniqueRegKey opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, opened.put()) == ERROR_SUCCESS)
        RegDeleteValueA(opened.get(), name.empty() ? nullptr : name.c_str());
}

WriteRefusingKey::WriteRefusingKey(HKEY root, std::string key, bool refuseReading)
    : root_(root), key_(std::move(key)) {
    // Makes sure that the key exists; the returned handle closes at once.
    CreateKey(root_, key_);
    UniqueRegKey opened;
    // Access is checked when a key is opened, so this handle can still change the rules after the
    // key starts refusing. The undo below depends on that.
    if (RegOpenKeyExA(root_, key_.c_str(), 0, READ_CONTROL | WRITE_DAC, opened.put()) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open the security of " + key_);
    DWORD size = 0;
    // This call only measures: with no buffer it fails and stores the needed size, so its status
    // is not looked at.
    RegGetKeySecurity(opened.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    savedDescriptor_.assign(size, '\0');
    if (RegGetKeySecurity(opened.get(), DACL_SECURITY_INFORMATION, savedDescriptor_.data(), &size) != ERROR_SUCCESS)
        throw std::runtime_error("cannot read the security of " + key_);
    // Everyone: read only (or nothing at all); nothing inherited from the parent.
    PSECURITY_DESCRIPTOR readOnly = nullptr;
    // "D:P" is an empty access list, which grants nobody anything; a missing list would grant
    // everyone everything. The owner may still read and change the rules in both cases, and the
    // destructor relies on that.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(refuseReading ? "D:P" : "D:P(A;;KR;;;WD)",
                                                              SDDL_REVISION_1, &readOnly, nullptr))
        throw std::runtime_error("cannot make a security descriptor");
    const LONG status = RegSetKeySecurity(opened.get(), DACL_SECURITY_INFORMATION, readOnly);
    // The system allocated the descriptor with LocalAlloc. It is freed before the status is
    // judged, so the throw below does not leak it.
    LocalFree(readOnly);
    if (status != ERROR_SUCCESS) throw std::runtime_error("cannot make " + key_ + " refuse writes");
    // Checks that the refusal really works, since a test built on a key that still accepts writes
    // would prove nothing. The old rules are put back by hand here because a constructor that
    // throws gets no destructor call.
    UniqueRegKey writable;
    if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_SET_VALUE, writable.put()) == ERROR_SUCCESS) {
        RegSetKeySecurity(opened.get(), DACL_SECURITY_INFORMATION, savedDescriptor_.data());
        throw std::runtime_error(key_ + " still opens for writing");
    }
}

// Opens the key anew by name, so the root handle given to the constructor must still be valid. If
// the key is gone by now, there is nothing to restore and nothing is reported.
WriteRefusingKey::~WriteRefusingKey() {
    UniqueRegKey opened;
    if (RegOpenKeyExA(root_, key_.c_str(), 0, READ_CONTROL | WRITE_DAC, opened.put()) == ERROR_SUCCESS)
        RegSetKeySecurity(opened.get(), DACL_SECURITY_INFORMATION, savedDescriptor_.data());
}

std::vector<std::string> RegValueNames(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    UniqueRegKey opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        char name[16384];
        // Set again in each round because the call replaces it with the length of the name it
        // found. The buffer fits the registry's longest value name, 16383 characters, and its
        // terminator. The default value, when set, is listed as "".
        DWORD size = sizeof name;
        if (RegEnumValueA(opened.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---- files -------------------------------------------------------------

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    MakeFolders(path.substr(0, path.find_last_of('\\')));
    // Empties an existing file first. Sharing is 0, so nobody else can open the file during the
    // write, and the call fails if another program holds it open.
    UniqueFileHandle file(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    // A write that stores fewer bytes than asked counts as a failure too.
    if (!file || !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
    // Allows other writers, so a file that a running program still has open, such as a log, can be
    // read if that program shares it. nullopt means that the file could not be opened; an empty
    // file gives "".
    UniqueFileHandle file(
        CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                    nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void MakeFolders(const std::string& path) {
    std::string folder = path;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (folder.empty() || FolderExists(folder)) return;
    size_t parent = folder.find_last_of('\\');
    // Creates the parents first and stops at the drive. In "C:\tests\a" the last backslash is at
    // index 8, so "C:\tests" is made first; there it is at index 2, and "C:" is not tried.
    if (parent != std::string::npos && parent > 2) MakeFolders(folder.substr(0, parent));
    // The result is not checked: the folder may have been made by someone else meanwhile, and a
    // real failure shows when the caller uses the folder.
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
}

void CopyFileOrFail(const std::string& from, const std::string& to) {
    MakeFolders(to.substr(0, to.find_last_of('\\')));
    // FALSE lets the copy replace an existing file.
    if (!CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE)) throw std::runtime_error("cannot copy " + from + " to " + to);
}

void RemoveTree(const std::string& path) {
    std::string folder = path;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::wstring wide = Wide(folder);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // Nothing to do for a missing path. A link is left in place, because going on would delete
    // what its target holds. A folder that contains such a link is then not empty and stays as
    // well, so links are to be removed with RemoveLink first.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A read-only file cannot be deleted, so its attributes are cleared first; the same goes
        // for the folder below.
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(wide.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((wide + L"\\*").c_str(), &entry));
    if (find) {
        do {
            std::string name = Utf8(entry.cFileName);
            if (name != "." && name != "..") RemoveTree(folder + "\\" + name);
        } while (FindNextFileW(find.get(), &entry));
    }
    // The search handle must be closed before the folder is removed, since an open search keeps
    // the folder in use.
    find.reset();
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(wide.c_str());
}

// Wine starts Unix programs given by their Z: path. Their exit codes do not
// come through, so the caller checks the outcome itself (`done`), bounded.
static void RunUnixCommand(const std::string& commandLine, const std::function<bool()>& done) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcess takes a writable buffer, so it gets a copy and the original stays for the
    // error text.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot run " + commandLine);
    // For a Unix program Wine returns no process handle and leaves the rest of
    // `process` undefined: its "thread handle" can be the value of another open
    // handle of this process (a 32-bit test lost its HKEY_CLASSES_ROOT that way).
    // So the handles are owned only when there is a process handle.
    UniqueKernelHandle processHandle;
    UniqueKernelHandle threadHandle;
    if (process.hProcess) {
        processHandle.reset(process.hProcess);
        threadHandle.reset(process.hThread);
        WaitForSingleObject(processHandle.get(), 10000);
    }
    // Polls for about 5 s (250 times 20 ms). The check after the loop gives an effect that appears
    // during the last sleep its chance.
    for (int attempt = 0; attempt < 250 && !done(); ++attempt) Sleep(20);
    if (!done()) throw std::runtime_error("failed: " + commandLine);
}

static bool IsLinkPath(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void MakeFolderLink(const std::string& link, const std::string& target) {
    // -f replaces an existing link. -n is needed with it: without it ln would follow an existing
    // link to a folder and put the new link inside that folder.
    RunUnixCommand("Z:\\bin\\ln -s -n -f " + Quote(WindowsToUnixPath(target)) + " " + Quote(WindowsToUnixPath(link)),
                   [&] { return IsLinkPath(link); });
}

// The wait asks only whether the path exists, because a link to a file carries no reparse mark
// that IsLinkPath could find.
void MakeFileLink(const std::string& link, const std::string& target) {
    RunUnixCommand("Z:\\bin\\ln -s -f " + Quote(WindowsToUnixPath(target)) + " " + Quote(WindowsToUnixPath(link)),
                   [&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

void RemoveLink(const std::string& link) {
    // rm acts on the link and not on its target. With -f a missing link is no error, and the wait
    // then ends at once.
    RunUnixCommand("Z:\\bin\\rm -f " + Quote(WindowsToUnixPath(link)),
                   [&] { return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

static void ListInto(const std::string& base, const std::string& relative, std::vector<std::string>& out) {
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW(Wide(base + relative + "*").c_str(), &entry));
    if (!find) return;
    do {
        std::string name = Utf8(entry.cFileName);
        if (name == "." || name == "..") continue;
        // Must come before the folder test: a folder link has both attributes, and descending into
        // it would list files outside the tree or run in circles. The "@" marks a link in the
        // list.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            out.push_back(relative + name + "@");
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(relative + name + "\\");
            // The relative path grows with each level: "b" found under "a\" is listed as "a\b\",
            // and its files follow as "a\b\...".
            ListInto(base, relative + name + "\\", out);
        } else {
            out.push_back(relative + name);
        }
    } while (FindNextFileW(find.get(), &entry));
}

std::vector<std::string> ListTree(const std::string& folder) {
    std::vector<std::string> entries;
    std::string base = folder;
    if (!base.empty() && base.back() != '\\') base += '\\';
    ListInto(base, "", entries);
    // The file system's order is not fixed, so sorting makes two lists comparable. A folder that
    // does not exist gives an empty list, like an empty one.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// ---- dialogs -----------------------------------------------------------

const char* IconName(Icon icon) {
    switch (icon) {
        case Icon::None: return "no icon";
        case Icon::Warning: return "warning";
        case Icon::Question: return "question";
        case Icon::Information: return "information";
        case Icon::Error: return "error";
        case Icon::Other: return "other icon";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new Icon has no name here.
    return "?";
}

// For example: [Setup] "Go on?" question buttons: 6 7
std::string Dialog::ToString() const {
    std::string result = "[" + caption + "] \"" + text + "\" " + IconName(icon) + " buttons:";
    for (int id : buttons) result += " " + std::to_string(id);
    return result;
}

// The window is left out so that an expected Dialog from Box, which has none, can equal one that
// was seen. The order of the buttons counts: {6, 7} differs from {7, 6}.
bool operator==(const Dialog& a, const Dialog& b) {
    return a.caption == b.caption && a.text == b.text && a.icon == b.icon && a.buttons == b.buttons;
}

// Icon handles are private to a process: the probe DLL, hooked into the
// dialog's thread, recognises the icon there and answers through a property.
static Icon IconOf(HWND dialog) {
    // Loaded once and kept for the life of the test program, since hooking a thread of another
    // process needs the DLL's module handle. If the DLL or its function is missing, icons read as
    // Other.
    static HMODULE probe = LoadLibraryA(UnixToWindowsPath(HARNESS_PROBE_DLL).c_str());
    static auto hook = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(probe ? GetProcAddress(probe, "DialogProbeHook") : nullptr));
    if (!hook) return Icon::Other;
    DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    // This kind of hook runs when the thread takes a message from its queue, so the request below
    // is posted and not sent.
    HHOOK installed = SetWindowsHookExA(WH_GETMESSAGE, hook, probe, thread);
    if (!installed) return Icon::Other;
    static const UINT request = RegisterWindowMessageA(kDialogProbeMessage);
    INT_PTR kind = 0;
    // Waits for about 2 s at most (100 times 20 ms) and repeats the request every tenth try, in
    // case an earlier one was not seen. A kind of 0 means no answer yet; if it stays 0, the result
    // is Other. A dialog that closes ends the wait early.
    for (int attempt = 0; attempt < 100 && kind == 0 && IsWindow(dialog); ++attempt) {
        if (attempt % 10 == 0) PostMessageA(dialog, request, 0, 0);
        Sleep(20);
        kind = reinterpret_cast<INT_PTR>(GetPropA(dialog, kDialogProbeProperty));
    }
    UnhookWindowsHookEx(installed);
    switch (kind) {
        case kProbeNoIcon: return Icon::None;
        case kProbeWarning: return Icon::Warning;
        case kProbeQuestion: return Icon::Question;
        case kProbeInformation: return Icon::Information;
        case kProbeError: return Icon::Error;
        default: return Icon::Other;
    }
}

Dialog DescribeDialog(HWND window) {
    Dialog dialog;
    dialog.window = window;
    dialog.caption = WindowText(window);
    // A dialog without this control keeps an empty text.
    if (HWND text = GetDlgItem(window, 0xFFFF)) dialog.text = WindowText(text);
    dialog.icon = IconOf(window);
    struct Collect {
        static BOOL CALLBACK Child(HWND child, LPARAM param) {
            auto* ids = reinterpret_cast<std::vector<int>*>(param);
            LONG style = GetWindowLongA(child, GWL_STYLE);
            LONG kind = style & BS_TYPEMASK;
            // Check boxes, radio buttons and group boxes are of class "Button" too, so the type
            // bits of the style pick out the push buttons. Hidden ones are left out because a user
            // could not press them.
            if (ClassName(child) == "Button" && IsWindowVisible(child) && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON))
                ids->push_back(GetDlgCtrlID(child));
            // TRUE continues the enumeration; FALSE would stop it at this child.
            return TRUE;
        }
    };
    EnumChildWindows(window, Collect::Child, reinterpret_cast<LPARAM>(&dialog.buttons));
    return dialog;
}

// Posted, not sent, so it returns at once. If the button opens another dialog, a sent message
// would block here until that dialog closed, and the poll that should answer it would not run. The
// command is posted even when the dialog has no such button, so IDCANCEL also reaches a dialog
// without a Cancel button.
void PressButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Sends WM_SETTEXT because SetWindowText cannot change a control of another process. The message
// is sent, so the text is normally in place on return and PressButton can follow directly.
void SetControlText(HWND dialog, int id, const std::string& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 2000, &ignored);
}

void SetFirstEditText(HWND dialog, const std::string& text) {
    // Looks at direct children only; without an edit field the call does nothing.
    HWND edit = FindWindowExA(dialog, nullptr, "Edit", nullptr);
    DWORD_PTR ignored = 0;
    if (edit)
        SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                            &ignored);
}

std::string GetControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

namespace {

// Passed through the LPARAM of EnumWindows: the process to look for goes in, its windows come out.
struct WindowSearch {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialogs(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // A dialog that is still hidden is passed over; RunProgram finds it in a later round once it
    // is shown.
    if (owner == search->processId && IsWindowVisible(window) && ClassName(window) == "#32770")
        search->found.push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelDialogsOf(DWORD processId) {
    WindowSearch search{processId, {}};
    EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

RunResult RunProgram(const std::string& commandLine, const DialogHandler& handler, DWORD timeoutMs,
                     const std::string& folder, bool dialogsOfWhatItStarts) {
    RunResult result;
    PROCESS_INFORMATION process{};
    // On failure `started` stays false, the exit code stays 0xFFFFFFFF and `hang` gives the
    // reason, although `timedOut` is false. Callers therefore have to look at `started` as well.
    if (!StartOwnedProgram(commandLine, folder, 0, process)) {
        result.hang = commandLine + " did not start: error " + std::to_string(GetLastError()) +
                      "; the test's programs running: " + DescribeOwnedPrograms();
        return result;
    }
    result.started = true;
    UniqueKernelHandle processHandle(process.hProcess);
    UniqueKernelHandle threadHandle(process.hThread);

    // Windows already handed to the handler, so that a dialog still open in the next round is not
    // answered twice.
    std::set<HWND> answered;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Serves as both the check for the program's end and the 25 ms pause between two looks at
        // its windows.
        if (WaitForSingleObject(processHandle.get(), 25) == WAIT_OBJECT_0) break;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (elapsed.count() > timeoutMs) {
            result.timedOut = true;
            result.hang = commandLine + " ran past its bound of " + std::to_string(timeoutMs / 1000) +
                          " s; the test's programs running: " + DescribeOwnedPrograms() +
                          "; in the prefix: " + ProgramsRunningInThePrefix();
            // Ends this program alone, with an exit code that marks a forced end. Termination is
            // not immediate, hence the further wait of up to 5 s.
            TerminateProcess(processHandle.get(), 0xDEAD);
            if (WaitForSingleObject(processHandle.get(), 5000) != WAIT_OBJECT_0) result.hang += "; it did not end";
            break;
        }
        std::vector<HWND> found = TopLevelDialogsOf(process.dwProcessId);
        if (dialogsOfWhatItStarts)
            for (DWORD id : OwnedProgramIds())
                if (id != process.dwProcessId)
                    for (HWND window : TopLevelDialogsOf(id)) found.push_back(window);
        // Closed windows are forgotten because the system reuses window handles: a new dialog with
        // an old handle would be taken for answered, and the program would wait until its bound.
        for (auto it = answered.begin(); it != answered.end();)
            it = IsWindow(*it) ? std::next(it) : answered.erase(it);
        for (HWND window : found) {
            if (!answered.insert(window).second) continue;
            Dialog dialog = DescribeDialog(window);
            // Recorded before the handler runs, since the window may be gone afterwards. Without a
            // handler dialogs are recorded but not answered, so a program that waits on one runs
            // into its bound.
            result.dialogs.push_back(dialog);
            if (handler) handler(dialog);
        }
    }
    GetExitCodeProcess(processHandle.get(), &result.exitCode);
    return result;
}

DialogHandler PressInTurn(std::vector<int> buttons) {
    // The position is shared by all copies of the handler, because std::function copies what it
    // holds. With {6, 1} the first dialog gets 6, the second 1 and later ones IDCANCEL. A handler
    // used for a second run goes on where the first stopped.
    auto index = std::make_shared<size_t>(0);
    return [buttons = std::move(buttons), index](const Dialog& dialog) {
        int id = *index < buttons.size() ? buttons[(*index)++] : IDCANCEL;
        PressButton(dialog.window, id);
    };
}

// The tool observes; it is not what a test judges. Under Wine a program's
// start now and then fails (error 1359) or hangs past any bound where it
// otherwise takes a tenth of a second, so each start is bounded, a failed one
// reported on stderr with the programs running beside it, and the tool
// started once more; a second failure fails the test with both reports.
static DWORD RunCookieTool(const std::string& arguments) {
    constexpr DWORD kBoundMs = 30000;
    const std::string command = Quote(UnixToWindowsPath(HARNESS_COOKIE_TOOL)) + " " + arguments;
    std::string failures;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const RunResult run = RunProgram(command, nullptr, kBoundMs);
        // Any exit code counts as an answer and is not retried, since CookieVisible takes a
        // nonzero one to mean that the cookie is not there. Only a failed start or a timeout leads
        // to the second attempt.
        if (run.started && !run.timedOut) return run.exitCode;
        const std::string failure = "attempt " + std::to_string(attempt) + ": " + run.hang;
        std::fprintf(stderr, "cookie tool %s: %s\n", arguments.c_str(), failure.c_str());
        failures += "\n  " + failure;
    }
    throw std::runtime_error("cookie tool failed twice: " + arguments + failures);
}

void SetPersistentCookie(const std::string& url, const std::string& name, const std::string& value) {
    if (RunCookieTool("set " + Quote(url) + " " + Quote(name) + " " + Quote(value)) != 0)
        throw std::runtime_error("cannot set cookie " + name);
}

bool CookieVisible(const std::string& url, const std::string& name) {
    return RunCookieTool("get " + Quote(url) + " " + Quote(name)) == 0;
}

::testing::AssertionResult WaitUntil(const std::string& what, const std::function<bool()>& condition,
                                     DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // it gives 0x200, or 512 ms.
        if (GetTickCount() - start > timeoutMs) {
            // One last look, because the condition may have come true between the check in the
            // loop and this point, for instance when the test itself was held up.
            if (condition()) break;
            return ::testing::AssertionFailure() << "waited " << timeoutMs / 1000.0 << " s for " << what
                                                 << "; the test's programs running: " << DescribeOwnedPrograms()
                                                 << "; in the prefix: " << ProgramsRunningInThePrefix();
        }
        Sleep(25);
    }
    return ::testing::AssertionSuccess();
}

Dialog Box(const std::string& caption, const std::string& text, Icon icon, std::vector<int> buttons) {
    Dialog dialog;
    dialog.caption = caption;
    dialog.text = text;
    dialog.icon = icon;
    dialog.buttons = std::move(buttons);
    return dialog;
}

namespace {

// What one thread needs. The event and the work are borrowed from RunTogether, not owned.
struct ThreadStart {
    HANDLE go;
    const std::function<void(int)>* work;
    int index;
};

DWORD WINAPI RunOne(void* param) {
    auto* start = static_cast<ThreadStart*>(param);
    // Holds the thread until RunTogether opens the gate.
    WaitForSingleObject(start->go, INFINITE);
    (*start->work)(start->index);
    return 0;
}

}  // namespace

void RunTogether(int count, const std::function<void(int)>& work, DWORD timeoutMs) {
    // A manual-reset event: one SetEvent releases all waiting threads, where an auto-reset event
    // would let just one through.
    UniqueKernelHandle go(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(go);
    std::vector<ThreadStart> starts;
    // Filled completely before the first thread starts, because each thread gets a pointer to its
    // element and a growing vector could move the elements.
    for (int i = 0; i < count; ++i) starts.push_back({go.get(), &work, i});
    std::vector<UniqueKernelHandle> threads;
    for (ThreadStart& start : starts) {
        UniqueKernelHandle thread(CreateThread(nullptr, 0, RunOne, &start, 0, nullptr));
        EXPECT_TRUE(thread) << GetLastError();
        if (thread) threads.push_back(std::move(thread));
    }
    // Set even if a thread could not be created, as the others would otherwise wait forever.
    SetEvent(go.get());
    // The threads are waited for one after another, each with the full timeout, so the whole wait
    // can last up to count times timeoutMs.
    for (auto& thread : threads) EXPECT_EQ(WaitForSingleObject(thread.get(), timeoutMs), WAIT_OBJECT_0);
}

std::string BytesFromHex(const std::string& hex) {
    std::string bytes;
    // Takes two digits at a time: "52a1" gives 0x52, then 0xa1. A last digit without a partner is
    // dropped, so "52a" gives one byte. std::stoi throws when a pair does not begin with a number.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace harness
