// Reads a file's version as the setup program does (version.dll loaded by the
// system folder's full path when first needed) in a process that imports
// nothing but kernel32.dll and the C runtime, so that no DLL of the system's
// loads version.dll first (Wine's user32.dll imports it; Windows' does not).
//   version_reader.exe FILE EXPECTED   exit code 0 when FILE's version is EXPECTED
#include "files.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    return GetFileVersionText(argv[1]) == argv[2] ? 0 : 1;
}
