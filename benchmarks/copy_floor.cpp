// The floor of an install: a bare CopyFile loop over every file of a package
// folder into a new folder, nothing else. Each named extra step adds one thing
// the install does per file, so that the cost of each shows on its own:
//   copy_floor.exe SOURCE_FOLDER TARGET_FOLDER [attributes] [profile=INI]
//     attributes   GetFileAttributes of the target before each copy
//     profile=INI  one GetPrivateProfileString of the file's name in section
//                  FileList of INI, after each copy
// Prints the files copied and the milliseconds spent in each step, all files
// together. Exit code 0 when every file was copied.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: copy_floor.exe SOURCE_FOLDER TARGET_FOLDER [attributes] [profile=INI]\n", stderr);
        return 2;
    }
    const std::string source = std::string(argv[1]) + "\\";
    const std::string target = std::string(argv[2]) + "\\";
    bool attributes = false;
    std::string profile;
    for (int i = 3; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "attributes") attributes = true;
        else if (step.compare(0, 8, "profile=") == 0) profile = step.substr(8);
        else return 2;
    }
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((source + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 3;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);

    CreateDirectoryA(target.c_str(), nullptr);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    LONGLONG ticks[3] = {};  // copy, attributes, profile
    auto timed = [&](int step, auto work) {
        QueryPerformanceCounter(&start);
        work();
        QueryPerformanceCounter(&end);
        ticks[step] += end.QuadPart - start.QuadPart;
    };
    int failed = 0;
    for (const std::string& name : names) {
        const std::string to = target + name;
        if (attributes) timed(1, [&] { GetFileAttributesA(to.c_str()); });
        timed(0, [&] {
            if (!CopyFileA((source + name).c_str(), to.c_str(), FALSE)) ++failed;
        });
        if (!profile.empty()) {
            char value[2048];
            timed(2, [&] { GetPrivateProfileStringA("FileList", name.c_str(), "", value, sizeof value, profile.c_str()); });
        }
    }
    const auto ms = [&](int step) { return 1000.0 * static_cast<double>(ticks[step]) / static_cast<double>(frequency.QuadPart); };
    printf("files %u failed %d copy_ms %.0f attributes_ms %.0f profile_ms %.0f\n", static_cast<unsigned>(names.size()),
           failed, ms(0), ms(1), ms(2));
    return failed ? 1 : 0;
}
