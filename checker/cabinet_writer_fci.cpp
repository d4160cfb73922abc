// The cabinet through cabinet.dll's compression interface (FCI), loaded by
// the system folder's full path. FCI names files by ANSI texts; here every
// name it is given is a token, "|<n>", for the n-th wide path of the writer,
// so any folder name works.
#include <windows.h>

#include <fci.h>
#include <fcntl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cabinet_writer.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

struct Writer {
    std::vector<std::wstring> paths;  // by token: the cabinet, the sources, the temporary files
    std::wstring tempFolder;
};

std::string TokenFor(size_t index) { return "|" + std::to_string(index); }

const std::wstring* PathOf(const Writer& writer, const char* token) {
    if (!token || token[0] != '|') return nullptr;
    char* end = nullptr;
    const unsigned long index = std::strtoul(token + 1, &end, 10);
    if (end == token + 1 || *end || index >= writer.paths.size()) return nullptr;
    return &writer.paths[index];
}

HANDLE AsHandle(INT_PTR file) { return reinterpret_cast<HANDLE>(file); }

FNFCIALLOC(Allocate) { return std::malloc(cb); }
FNFCIFREE(Release) { std::free(memory); }

FNFCIOPEN(Open) {
    (void)pmode;
    const std::wstring* path = PathOf(*static_cast<Writer*>(pv), pszFile);
    if (!path) {
        *err = ERROR_INVALID_NAME;
        return -1;
    }
    const DWORD access = (oflag & (_O_WRONLY | _O_RDWR)) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD disposition = (oflag & _O_CREAT) ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE file = CreateFileW(path->c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *err = static_cast<int>(GetLastError());
        return -1;
    }
    return reinterpret_cast<INT_PTR>(file);
}

FNFCIREAD(Read) {
    (void)pv;
    DWORD got = 0;
    if (!ReadFile(AsHandle(hf), memory, cb, &got, nullptr)) {
        *err = static_cast<int>(GetLastError());
        return static_cast<UINT>(-1);
    }
    return got;
}

FNFCIWRITE(Write) {
    (void)pv;
    DWORD written = 0;
    if (!WriteFile(AsHandle(hf), memory, cb, &written, nullptr)) {
        *err = static_cast<int>(GetLastError());
        return static_cast<UINT>(-1);
    }
    return written;
}

FNFCICLOSE(Close) {
    (void)pv;
    if (CloseHandle(AsHandle(hf))) return 0;
    *err = static_cast<int>(GetLastError());
    return -1;
}

FNFCISEEK(Seek) {
    (void)pv;
    const DWORD method = seektype == SEEK_CUR ? FILE_CURRENT : seektype == SEEK_END ? FILE_END : FILE_BEGIN;
    const DWORD at = SetFilePointer(AsHandle(hf), dist, nullptr, method);
    if (at == INVALID_SET_FILE_POINTER) *err = static_cast<int>(GetLastError());
    return static_cast<long>(at);
}

FNFCIDELETE(Delete) {
    const std::wstring* path = PathOf(*static_cast<Writer*>(pv), pszFile);
    if (path && DeleteFileW(path->c_str())) return 0;
    *err = static_cast<int>(path ? GetLastError() : ERROR_INVALID_NAME);
    return -1;
}

FNFCIGETTEMPFILE(TempFile) {
    Writer& writer = *static_cast<Writer*>(pv);
    wchar_t path[MAX_PATH];
    if (!GetTempFileNameW(writer.tempFolder.c_str(), L"kpm", 0, path)) return FALSE;
    const std::string token = TokenFor(writer.paths.size());
    if (token.size() >= static_cast<size_t>(cbTempName)) return FALSE;
    writer.paths.push_back(path);
    lstrcpyA(pszTempName, token.c_str());
    return TRUE;
}

FNFCIFILEPLACED(Placed) {
    (void)pccab, (void)pszFile, (void)cbFile, (void)fContinuation, (void)pv;
    return 0;
}

FNFCIGETNEXTCABINET(NextCabinet) {
    (void)pccab, (void)cbPrevCab, (void)pv;
    return FALSE;  // one cabinet: its size limit is never reached
}

FNFCISTATUS(Status) {
    (void)typeStatus, (void)cb1, (void)cb2, (void)pv;
    return 0;
}

FNFCIGETOPENINFO(OpenInfo) {
    const INT_PTR file = Open(pszName, _O_RDONLY | _O_BINARY, 0, err, pv);
    if (file == -1) return -1;
    BY_HANDLE_FILE_INFORMATION info;
    FILETIME local;
    if (!GetFileInformationByHandle(AsHandle(file), &info) || !FileTimeToLocalFileTime(&info.ftLastWriteTime, &local) ||
        !FileTimeToDosDateTime(&local, pdate, ptime)) {
        *err = static_cast<int>(GetLastError());
        CloseHandle(AsHandle(file));
        return -1;
    }
    *pattribs = static_cast<USHORT>(info.dwFileAttributes & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_ARCH));
    return file;
}

using FciCreateFunction = decltype(&FCICreate);
using FciAddFileFunction = decltype(&FCIAddFile);
using FciFlushCabinetFunction = decltype(&FCIFlushCabinet);
using FciDestroyFunction = decltype(&FCIDestroy);

std::string SystemError(const char* step, DWORD code) { return std::string(step) + ": error " + std::to_string(code); }

}  // namespace

std::string WriteCabinet(const std::vector<PackageEntry>& entries, const std::string& cabinetPath) {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 16) return SystemError("the system folder", GetLastError());
    const std::wstring dll = std::wstring(system, length) + L"\\cabinet.dll";
    UniqueModule cabinet(LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!cabinet) return SystemError(Utf8(dll).c_str(), GetLastError());
    const auto create = reinterpret_cast<FciCreateFunction>(reinterpret_cast<void*>(GetProcAddress(cabinet.get(), "FCICreate")));
    const auto addFile = reinterpret_cast<FciAddFileFunction>(reinterpret_cast<void*>(GetProcAddress(cabinet.get(), "FCIAddFile")));
    const auto flush =
        reinterpret_cast<FciFlushCabinetFunction>(reinterpret_cast<void*>(GetProcAddress(cabinet.get(), "FCIFlushCabinet")));
    const auto destroy = reinterpret_cast<FciDestroyFunction>(reinterpret_cast<void*>(GetProcAddress(cabinet.get(), "FCIDestroy")));
    if (!create || !addFile || !flush || !destroy) return SystemError("cabinet.dll's compression interface", GetLastError());

    Writer writer;
    wchar_t temp[MAX_PATH];
    const DWORD tempLength = GetTempPathW(MAX_PATH, temp);
    if (tempLength == 0 || tempLength >= MAX_PATH) return SystemError("the temporary folder", GetLastError());
    writer.tempFolder = temp;
    writer.paths.push_back(WideText(cabinetPath).c_str());

    CCAB place{};
    place.cb = 0x7FFFFFFF;
    place.cbFolderThresh = 0x7FFFFFFF;
    place.iCab = 1;
    lstrcpyA(place.szCab, TokenFor(0).c_str());
    ERF failure{};
    HFCI context = create(&failure, Placed, Allocate, Release, Open, Read, Write, Close, Seek, Delete, TempFile, &place,
                          &writer);
    if (!context) return SystemError("FCICreate", failure.erfOper);
    std::string why;
    for (const PackageEntry& entry : entries) {
        const std::string token = TokenFor(writer.paths.size());
        writer.paths.push_back(WideText(entry.path).c_str());
        if (!addFile(context, const_cast<char*>(token.c_str()), const_cast<char*>(entry.name.c_str()), FALSE,
                     NextCabinet, Status, OpenInfo, tcompTYPE_MSZIP)) {
            why = entry.path + ": FCIAddFile failed (" + std::to_string(failure.erfOper) + ", error " +
                  std::to_string(failure.erfType) + ")";
            break;
        }
    }
    if (why.empty() && !flush(context, FALSE, NextCabinet, Status))
        why = "FCIFlushCabinet failed (" + std::to_string(failure.erfOper) + ", error " + std::to_string(failure.erfType) + ")";
    destroy(context);
    return why;
}
