// Tree deletion against its floor and against the system's own tool, on the
// same tree, the three taken in turn for each round:
//   delete_bench.exe FOLDER FILES FOLDERS ROUNDS
// where FOLDER lies at least two names below a drive root. Each round builds
// the tree anew (FILES files of 64 bytes spread over FOLDERS folders, one to
// four levels deep) before each deletion, and checks that the deletion left
// nothing. Prints one line per way of deleting: its name and the median
// seconds, then the medians of the ratios taken within each round.
//   tree   DeleteFolderTree: every entry opened and checked through its handle
//   floor  the same walk with nothing but FindFirstFile/FindNextFile,
//          DeleteFile and RemoveDirectory
//   rd     cmd /c rd /s /q, started and waited for
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../win32/handles.h"
#include "tree_deletion.h"

namespace {

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1))
        CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Ten top folders, each holding nested chains, as benchmarks/make_tree.py lays them out.
bool BuildTree(const std::string& root, int files, int folders) {
    std::vector<std::string> paths;
    for (int index = 0; index < folders; ++index) {
        std::string path = root + "\\top" + std::to_string(index % 10);
        for (int rest = index / 10; rest != 0; rest /= 7) path += "\\d" + std::to_string(rest % 7);
        path += "\\f" + std::to_string(index);
        if (!MakeFolders(path)) return false;
        paths.push_back(path);
    }
    const std::string payload(64, 'x');
    for (int index = 0; index < files; ++index) {
        const std::string name = paths[index % folders] + "\\file" + std::to_string(index) + ".dat";
        UniqueFileHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (!file || !WriteFile(file.get(), payload.data(), static_cast<DWORD>(payload.size()), &written, nullptr))
            return false;
    }
    return true;
}

// The tree deletion's walk without its guards and checks: breadth first,
// files deleted as found, folders removed deepest first.
void DeleteBare(const std::string& folder) {
    std::vector<std::string> workList{folder + "\\"};
    for (size_t index = 0; index < workList.size(); ++index) {
        const std::string current = workList[index];
        WIN32_FIND_DATAA entry;
        UniqueFindHandle find(FindFirstFileA((current + "*.*").c_str(), &entry));
        if (!find) continue;
        do {
            const std::string name = entry.cFileName;
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((current + name).c_str());
            else if (name[0] != '.')
                workList.push_back(current + name + "\\");
        } while (FindNextFileA(find.get(), &entry));
    }
    for (size_t index = workList.size(); index > 0; --index) RemoveDirectoryA(workList[index - 1].c_str());
}

bool RemoveWithRd(const std::string& folder) {
    std::string commandLine = "cmd.exe /c rd /s /q \"" + folder + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    UniqueKernelHandle processHandle(process.hProcess);
    UniqueKernelHandle threadHandle(process.hThread);
    return WaitForSingleObject(processHandle.get(), INFINITE) == WAIT_OBJECT_0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: delete_bench.exe FOLDER FILES FOLDERS ROUNDS\n");
        return 2;
    }
    const std::string root = argv[1];
    const int files = std::atoi(argv[2]);
    const int folders = std::atoi(argv[3]);
    const int rounds = std::atoi(argv[4]);
    if (files < 1 || folders < 1 || rounds < 1) return 2;

    enum Way { kTree, kFloor, kRd, kWays };
    const char* const names[kWays] = {"tree", "floor", "rd"};
    std::vector<double> seconds[kWays];
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < kWays; ++turn) {
            const int way = (round + turn) % kWays;  // each way goes first in turn
            if (!BuildTree(root, files, folders)) {
                std::fprintf(stderr, "cannot build the tree in %s\n", root.c_str());
                return 1;
            }
            const double start = Now();
            if (way == kTree) {
                DeleteFolderTree(root);
            } else if (way == kFloor) {
                DeleteBare(root);
            } else if (!RemoveWithRd(root)) {
                std::fprintf(stderr, "cannot run rd\n");
                return 1;
            }
            seconds[way].push_back(Now() - start);
            if (GetFileAttributesA(root.c_str()) != INVALID_FILE_ATTRIBUTES) {
                std::fprintf(stderr, "%s left the tree in place\n", names[way]);
                return 1;
            }
        }
    }
    // The machine's load drifts; the three deletions of one round see alike
    // conditions, so the ratios are taken within each round.
    std::vector<double> toFloor, toRd;
    for (int round = 0; round < rounds; ++round) {
        toFloor.push_back(seconds[kTree][round] / seconds[kFloor][round]);
        toRd.push_back(seconds[kTree][round] / seconds[kRd][round]);
    }
    for (int way = 0; way < kWays; ++way) std::printf("%s %.3f\n", names[way], Median(seconds[way]));
    std::printf("tree/floor %.2f\n", Median(toFloor));
    std::printf("tree/rd %.2f\n", Median(toRd));
    return 0;
}
