// Test harness for Windows programs run under Wine: registry values with their
// types, paths, files, and running a program while watching and answering
// every dialog it shows. Every wait is bounded.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// Paths and command lines given to the functions below are UTF-8, passed to
// the system's wide-character functions, so any folder name works (the
// registry helpers take ANSI texts, as the system's A functions do).
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// ---- paths -------------------------------------------------------------
std::string UnixToWindowsPath(const std::string& unixPath);
std::string WindowsToUnixPath(const std::string& windowsPath);
// Folder of the running test program, ending in a backslash.
std::string ThisProgramFolder();
// Folder of the built deliverables and fixtures (the build tree), ending in a backslash.
std::string BuildFolder();
// The user's temporary folder, ending in a backslash.
std::string TempFolder();
// A fresh, empty folder under C:\ for one test; removed and made anew.
std::string FreshFolder(const std::string& name);
// The Program Files and Common Files folders that programs of this build's
// bitness are shown, ending in a backslash: a 32-bit program on a 64-bit
// system gets "C:\Program Files (x86)\". The system's answer at the start of
// the test program, not changed by tests that rewrite ProgramFilesDir.
std::string ProgramFilesFolder();
std::string CommonFilesFolder();

// ---- registry ----------------------------------------------------------
struct RegValue {
    DWORD type = REG_NONE;
    std::string data;  // raw bytes as stored
};
void SetRegValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const std::string& data);
// A REG_SZ/REG_EXPAND_SZ value stored with its terminating zero.
void SetRegString(HKEY root, const std::string& key, const std::string& name, const std::string& text,
                  DWORD type = REG_SZ);
void SetRegDword(HKEY root, const std::string& key, const std::string& name, DWORD value);
std::optional<RegValue> GetRegValue(HKEY root, const std::string& key, const std::string& name);
// The text of a string value without its terminating zero; nullopt when absent.
std::optional<std::string> GetRegString(HKEY root, const std::string& key, const std::string& name);
bool RegKeyExists(HKEY root, const std::string& key);
void DeleteRegTree(HKEY root, const std::string& key);
void DeleteRegValue(HKEY root, const std::string& key, const std::string& name);
std::vector<std::string> RegValueNames(HKEY root, const std::string& key);

// Makes `key` (created when missing) refuse every write while this lives: its
// security descriptor lets everyone read it and nobody set a value, create a
// subkey or take ownership (Wine honours key security descriptors). The key's
// earlier access rules come back when it is destroyed; the key itself stays.
// `refuseReading`: nobody may open it at all (its owner may still change its rules).
class WriteRefusingKey {
public:
    WriteRefusingKey(HKEY root, std::string key, bool refuseReading = false);
    ~WriteRefusingKey();
    WriteRefusingKey(const WriteRefusingKey&) = delete;
    WriteRefusingKey& operator=(const WriteRefusingKey&) = delete;

private:
    HKEY root_;
    std::string key_;
    std::string savedDescriptor_;  // self-relative, DACL only
};

// ---- files -------------------------------------------------------------
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
void MakeFolders(const std::string& path);
void CopyFileOrFail(const std::string& from, const std::string& to);
// Removes a test's own folder tree; does not follow links.
void RemoveTree(const std::string& path);
// A Unix symbolic link at `link` to the folder `target` (both Windows paths):
// Windows programs under Wine see it as a directory that is a reparse point.
void MakeFolderLink(const std::string& link, const std::string& target);
// A Unix symbolic link at `link` to the existing file `target`: Windows
// programs under Wine see it as a plain file, and deleting it deletes `target`.
void MakeFileLink(const std::string& link, const std::string& target);
// Removes such a link itself, never what it points to (a dangling link, which
// Wine does not show, cannot be waited for).
void RemoveLink(const std::string& link);
// Every path below `folder`, relative to it, sorted; folders end in "\".
std::vector<std::string> ListTree(const std::string& folder);

// ---- threads and bytes -------------------------------------------------
// Runs `work(index)` for each index below `count`, each on a thread of its
// own, all released together once every thread exists; each thread may take
// `timeoutMs` (a test failure beyond it).
void RunTogether(int count, const std::function<void(int)>& work, DWORD timeoutMs = 120000);
// The bytes that hexadecimal pairs spell ("52a1" gives "\x52\xa1").
std::string BytesFromHex(const std::string& hex);

// ---- dialogs -----------------------------------------------------------
enum class Icon { None, Warning, Question, Information, Error, Other };
const char* IconName(Icon icon);

// What a message box or dialog shows.
struct Dialog {
    HWND window = nullptr;
    std::string caption;
    std::string text;              // a message box's text (Static id 0xFFFF)
    Icon icon = Icon::None;        // a message box's icon (Static id 1088)
    std::vector<int> buttons;      // ids of the push buttons, in child order
    std::string ToString() const;  // "caption | text | icon | buttons"
};
bool operator==(const Dialog& a, const Dialog& b);  // compares all but the window

// Reads a dialog window of another process.
Dialog DescribeDialog(HWND window);
void PressButton(HWND dialog, int id);
void SetControlText(HWND dialog, int id, const std::string& text);
// Types into the dialog's first edit field, whatever its id.
void SetFirstEditText(HWND dialog, const std::string& text);
std::string GetControlText(HWND dialog, int id);

// Called for each new top-level dialog window of the program; it answers it.
using DialogHandler = std::function<void(const Dialog&)>;

struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    bool started = false;
    bool timedOut = false;
    std::vector<Dialog> dialogs;  // every dialog seen, in order
    std::string hang;             // when timed out: what ran past its bound, and what ran beside it
};

// The visible dialog windows (class #32770) of a process.
std::vector<HWND> TopLevelDialogsOf(DWORD processId);

// Runs `commandLine` (UTF-8, program path first) in `folder` (empty: the current one),
// lets `handler` answer every dialog, and ends it after `timeoutMs` at most. The
// program, and what it starts, belongs to the test (started_programs.h).
// `dialogsOfWhatItStarts`: the dialogs of every program the test runs are
// answered too (a setup file's install runs in a program of its own).
RunResult RunProgram(const std::string& commandLine, const DialogHandler& handler, DWORD timeoutMs = 30000,
                     const std::string& folder = "", bool dialogsOfWhatItStarts = false);

// A handler that presses the given buttons in turn, one per dialog; a dialog
// beyond them is closed with IDCANCEL (and shows up in RunResult::dialogs).
DialogHandler PressInTurn(std::vector<int> buttons);

// The browser's cookie store as another process sees it (through a tool
// process of its own, so that no cookie cache of this process is involved).
void SetPersistentCookie(const std::string& url, const std::string& name, const std::string& value);
bool CookieVisible(const std::string& url, const std::string& name);

// Polls `condition` until it holds or `timeoutMs` passes; past the bound it
// fails, naming `what` it waited for and the programs that ran.
::testing::AssertionResult WaitUntil(const std::string& what, const std::function<bool()>& condition,
                                     DWORD timeoutMs = 20000);

// Expected message box, for comparisons with RunResult::dialogs.
Dialog Box(const std::string& caption, const std::string& text, Icon icon, std::vector<int> buttons);

// The setup program as built, and a command line that starts it from `exePath`.
std::string SetupProgramBuilt();
std::string Quote(const std::string& text);

}  // namespace harness

#include <ostream>
namespace harness {
inline void PrintTo(const Dialog& dialog, std::ostream* out) { *out << dialog.ToString(); }
}  // namespace harness
