#include "log_file.h"

#include <windows.h>

#include "core/log_line.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

std::string Joined(LogPieces pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

// Appends `text` at the end of the file, creating it when missing (not its folder).
void AppendToFile(const std::string& path, const std::string& text) {
    // Append access alone: each write lands at the end, even when another
    // process wrote meanwhile.
    UniqueFileHandle file(CreateFileW(WideText(path).c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

UtcMoment CurrentUtcMoment() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return UtcMoment{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

std::string FailureText(unsigned long code) {
    wchar_t text[1024];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, 1024, nullptr);
    return FailureOutcome(code, Utf8(std::wstring_view(text, length < 1024 ? length : 0)));
}

void AppendLogLine(const std::string& logFile, std::string_view job, std::string_view step, LogPieces detail,
                   std::string_view outcome) {
    if (logFile.empty()) return;
    AppendToFile(logFile, FormatLogLine(CurrentUtcMoment(), job, step, Joined(detail), outcome));
}

