// The floor of an install: a bare CopyFile loop over every file of a package
// folder into a new folder, nothing else. Each named extra step adds one thing
// the install does per file, so that the cost of each shows on its own:
//   copy_floor.exe SOURCE_FOLDER TARGET_FOLDER [attributes] [profile=INI]
//     attributes   GetFileAttributes of the target before each copy
//     profile=INI  one GetPrivateProfileString of the file's name in section
//                  FileList of INI, after each copy
// Exit code 0 when every file was copied.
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
    int failed = 0;
    for (const std::string& name : names) {
        const std::string to = target + name;
        if (attributes) GetFileAttributesA(to.c_str());
        if (!CopyFileA((source + name).c_str(), to.c_str(), FALSE)) ++failed;
        if (!profile.empty()) {
            char value[2048];
            GetPrivateProfileStringA("FileList", name.c_str(), "", value, sizeof value, profile.c_str());
        }
    }
    printf("%u files, %d not copied\n", static_cast<unsigned>(names.size()), failed);
    return failed ? 1 : 0;
}
