// A program for the harness's own test: it makes the folder it is given and
// removes it again. When the folder cannot be made it blocks, as a program
// would that waits for ever on a step refused for good: it starts a copy of
// itself that waits too, and waits for ever itself.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring folder = argv[1];
    if (folder == L"--wait") {
        Sleep(INFINITE);
        return 0;
    }
    if (CreateDirectoryW(folder.c_str(), nullptr)) return RemoveDirectoryW(folder.c_str()) ? 0 : 1;
    std::wstring line = L"\"" + std::wstring(argv[0]) + L"\" --wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    Sleep(INFINITE);
    return 0;
}
