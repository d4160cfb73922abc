#include "install_helpers.h"

#include <tlhelp32.h>

#include <stdexcept>

#include "path_text.h"
#include "pending_operations.h"
#include "stored_form.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../../win32/handles.h"
#include "class_id.h"

namespace harness {

std::string FixtureFolder() { return BuildFolder() + "fixtures\\"; }
std::string SamplePackageFolder() { return FixtureFolder() + "package\\"; }
std::string RecorderBuilt() { return FixtureFolder() + "recorder.exe"; }
std::string ScannerBuilt(const std::string& version) { return FixtureFolder() + "tivra-" + version + "\\tivra.dll"; }

void CopyTree(const std::string& from, const std::string& to) {
    MakeFolders(to);
    for (const std::string& entry : ListTree(from)) {
        // ListTree marks folders with a trailing backslash. Creating them here also carries over
        // folders that hold no files.
        if (!entry.empty() && entry.back() == '\\')
            MakeFolders(to + entry);
        else
            CopyFileOrFail(from + entry, to + entry);
    }
}

std::string StagePackage(const std::string& name, const std::string& toolbarIni) {
    const std::string folder = FreshFolder(name);
    CopyTree(SamplePackageFolder(), folder);
    // Added after the copy, as is toolbar.ini below, so that these files stand in place of any the
    // package brought along.
    CopyFileOrFail(SetupProgramBuilt(), folder + "uninstall.exe");
    if (!toolbarIni.empty()) WriteFileBytes(folder + "toolbar.ini", toolbarIni);
    return folder;
}

std::string StageRecorder(const std::string& name) {
    const std::string folder = FreshFolder(name);
    CopyFileOrFail(RecorderBuilt(), folder + "recorder.exe");
    return folder;
}

namespace {

// Whether a recorder program runs, in any folder. One that the desktop's
// shell started (a page) is no program of the test's, which a test's run
// waits for: it is waited for here.
bool ARecorderRuns() {
    UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) {
        snapshot.release();
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (lstrcmpiW(entry.szExeFile, L"recorder.exe") == 0) return true;
    return false;
}

}  // namespace

std::vector<std::string> RecordedLines(const std::string& folder) {
    // A recorder ends at once after its line: 10 s bound every start still running.
    for (int waited = 0; waited < 200 && ARecorderRuns(); ++waited) Sleep(50);
    std::vector<std::string> lines;
    const std::string text = ReadFileBytes(folder + "recorder.log").value_or("");
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string ArgumentsOf(const std::string& commandLine) {
    size_t pos = 0;
    // A quoted program ends at its closing quote, so spaces in its path do no harm: "C:\a b\x.exe"
    // /S gives /S. An unquoted one ends at the first space. Without a closing quote or a space,
    // the result is empty.
    if (!commandLine.empty() && commandLine[0] == '"') {
        pos = commandLine.find('"', 1);
        pos = pos == std::string::npos ? commandLine.size() : pos + 1;
    } else {
        pos = commandLine.find(' ');
        if (pos == std::string::npos) pos = commandLine.size();
    }
    while (pos < commandLine.size() && commandLine[pos] == ' ') ++pos;
    return commandLine.substr(pos);
}

// Polls `condition` every 50 ms for at most `timeoutMs`; its last result.
SavedRegistryValue::SavedRegistryValue(HKEY root, std::string key, std::string name)
    : root_(root),
      key_(std::move(key)),
      name_(std::move(name)),
      keyExisted_(RegKeyExists(root_, key_)),
      saved_(GetRegValue(root_, key_, name_)) {}

SavedRegistryValue::~SavedRegistryValue() {
    // An exception leaving a destructor would end the program, so a failed restore is reported as
    // a test failure instead.
    try {
        if (saved_) {
            SetRegValue(root_, key_, name_, saved_->type, saved_->data);
        } else if (keyExisted_) {
            DeleteRegValue(root_, key_, name_);
        } else {
            // The key did not exist before, so it goes as a whole, along with anything else the
            // test put below it.
            DeleteRegTree(root_, key_);
        }
    } catch (const std::exception& error) {
        ADD_FAILURE() << "cannot restore " << key_ << " " << name_ << ": " << error.what();
    }
}

std::string StoredValue(const std::string& plain, const std::string& moduleKey) {
    std::optional<std::string> stored = EncryptToStoredForm(UpperAsciiLetters(moduleKey).c_str(), plain.c_str());
    if (!stored) throw std::runtime_error("cannot make the stored form of a value for " + moduleKey);
    return *stored;
}

void SeedStatistics(const std::string& baseKey, const StatisticsValues& values) {
    // The pairs refer to the strings in `values` without copying them. An empty text is skipped,
    // not deleted: a value of that name from an earlier seeding stays.
    const std::pair<const char*, const std::string&> named[] = {
        {"Host", values.host}, {"Path", values.path},         {"ID", values.id},          {"Agent", values.agent},
        {"OS", values.os},     {"Language", values.language}, {"Version", values.version}};
    for (const auto& [name, text] : named)
        if (!text.empty()) SetRegString(HKEY_CURRENT_USER, baseKey + "\\Stat", name, text);
}

std::wstring PendingFileOperationsStored() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kSessionManagerKey).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    DWORD type = 0;
    std::wstring stored;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        stored.assign(size / sizeof(wchar_t), L'\0');
        if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type,
                             reinterpret_cast<BYTE*>(stored.data()), &size) != ERROR_SUCCESS)
            stored.clear();
        stored.resize(size / sizeof(wchar_t));
    }
    RegCloseKey(key);
    return stored;
}

void SetPendingFileOperationsStored(const std::wstring& stored) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kSessionManagerKey).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open the Session Manager key");
    const LONG status = stored.empty() ? RegDeleteValueW(key, L"PendingFileRenameOperations")
                                       : RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                                                        reinterpret_cast<const BYTE*>(stored.data()),
                                                        static_cast<DWORD>(stored.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        throw std::runtime_error("cannot write PendingFileRenameOperations");
}

namespace {

bool SourceIn(const std::string& source, const std::string& folder) {
    std::string path = source.rfind("\\??\\", 0) == 0 ? source.substr(4) : source;
    std::string inside = folder;
    while (!inside.empty() && inside.back() == '\\') inside.pop_back();
    if (path.size() < inside.size() || _strnicmp(path.c_str(), inside.c_str(), inside.size()) != 0) return false;
    return path.size() == inside.size() || path[inside.size()] == '\\';
}

}  // namespace

std::vector<PendingFileOperation> PendingFileOperations() {
    std::vector<PendingFileOperation> operations;
    const std::wstring stored = PendingFileOperationsStored();
    for (const auto& pair : ReadPendingOperations(std::wstring_view(stored)))
        operations.push_back({Utf8(std::wstring(pair.source)), Utf8(std::wstring(pair.target))});
    return operations;
}

std::vector<PendingFileOperation> PendingFileOperationsIn(const std::string& folder) {
    std::vector<PendingFileOperation> operations;
    for (const PendingFileOperation& operation : PendingFileOperations())
        if (SourceIn(operation.source, folder)) operations.push_back(operation);
    return operations;
}

void ForgetPendingFileOperationsIn(const std::string& folder) {
    const std::wstring stored = PendingFileOperationsStored();
    std::wstring kept;
    size_t copied = 0;
    for (const auto& pair : ReadPendingOperations(std::wstring_view(stored))) {
        if (!SourceIn(Utf8(std::wstring(pair.source)), folder)) continue;
        kept += stored.substr(copied, pair.begin - copied);
        copied = pair.end;
    }
    if (copied == 0) return;
    kept += stored.substr(copied);
    // A list of no pairs is no list.
    SetPendingFileOperationsStored(ReadPendingOperations(std::wstring_view(kept)).empty() ? std::wstring() : kept);
}

void RemoveSamplePackageInstall() {
    using namespace sample_package;
    ForgetPendingFileOperationsIn(kInstallFolder);
    ForgetPendingFileOperationsIn(CommonFilesFolder() + "scanner");
    DeleteRegTree(HKEY_CURRENT_USER, kBaseKey);
    DeleteRegTree(HKEY_LOCAL_MACHINE, kBaseKey);
    DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallEntry);
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey);
    DeleteRegTree(HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "tivra");  // only when no other toolbar's marker is in it
    DeleteRegTree(HKEY_CLASSES_ROOT, kToolbarClassKey);
    DeleteRegTree(HKEY_CLASSES_ROOT, kScannerClassKey);
    DeleteRegTree(HKEY_CURRENT_USER, "Software\\KestrovaFixture");
    RemoveTree(kInstallFolder);
    RemoveTree(CommonFilesFolder() + "scanner");
}

}  // namespace harness
