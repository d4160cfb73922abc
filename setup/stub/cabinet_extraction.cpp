#include "cabinet_extraction.h"

#include <windows.h>

#include <fcntl.h>
#include <fdi.h>

#include <cstdlib>
#include <cstring>

#include "core/setup_file.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

// What FDI reads and writes through: the archive in memory, or an extracted file.
struct Stream {
    HANDLE file = INVALID_HANDLE_VALUE;
    size_t position = 0;
};

// The one extraction of the run (FDI's allocation callbacks take no context).
struct Extractor {
    const std::string* archive = nullptr;
    std::wstring folder;  // with "\"
    bool cacheMade = false;
    Extraction result;
};
Extractor* g_extractor = nullptr;

constexpr char kArchiveName[] = "|archive";

Stream* AsStream(INT_PTR handle) { return reinterpret_cast<Stream*>(handle); }

FNALLOC(Allocate) { return std::malloc(cb); }
FNFREE(Release) { std::free(pv); }

// FDI opens only the cabinet, by the name given to FDICopy.
FNOPEN(Open) {
    (void)oflag, (void)pmode;
    if (std::strcmp(pszFile, kArchiveName) != 0) return -1;
    return reinterpret_cast<INT_PTR>(new Stream);
}

FNREAD(Read) {
    Stream& stream = *AsStream(hf);
    if (stream.file != INVALID_HANDLE_VALUE) return static_cast<UINT>(-1);
    const std::string& archive = *g_extractor->archive;
    const size_t left = archive.size() - stream.position;
    const size_t count = cb < left ? cb : left;
    std::memcpy(pv, archive.data() + stream.position, count);
    stream.position += count;
    return static_cast<UINT>(count);
}

FNWRITE(Write) {
    Stream& stream = *AsStream(hf);
    DWORD written = 0;
    if (stream.file == INVALID_HANDLE_VALUE || !WriteFile(stream.file, pv, cb, &written, nullptr)) {
        g_extractor->result.outcome = Outcome::LastError();
        return static_cast<UINT>(-1);
    }
    return written;
}

FNCLOSE(Close) {
    Stream* stream = AsStream(hf);
    BOOL closed = TRUE;
    if (stream->file != INVALID_HANDLE_VALUE) closed = CloseHandle(stream->file);
    delete stream;
    return closed ? 0 : -1;
}

FNSEEK(Seek) {
    Stream& stream = *AsStream(hf);
    const long long size = static_cast<long long>(g_extractor->archive->size());
    long long at = dist;
    if (seektype == SEEK_CUR) at += static_cast<long long>(stream.position);
    if (seektype == SEEK_END) at += size;
    if (stream.file != INVALID_HANDLE_VALUE || at < 0 || at > size) return -1;
    stream.position = static_cast<size_t>(at);
    return static_cast<long>(at);
}

// Makes the entry `name` as a new file of the folder.
INT_PTR MakeEntry(Extractor& extractor, const char* name) {
    extractor.result.step = name;
    if (!IsArchiveEntryName(name)) {
        extractor.result.outcome = Outcome::Failure(ERROR_INVALID_NAME);
        return -1;
    }
    if (std::strncmp(name, "Cache\\", 6) == 0 && !extractor.cacheMade) {
        if (!CreateDirectoryW((extractor.folder + L"Cache").c_str(), nullptr)) {
            extractor.result.outcome = Outcome::LastError();
            return -1;
        }
        extractor.cacheMade = true;
    }
    HANDLE file = CreateFileW((extractor.folder + WideText(name).c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        extractor.result.outcome = Outcome::LastError();
        return -1;
    }
    Stream* stream = new Stream;
    stream->file = file;
    return reinterpret_cast<INT_PTR>(stream);
}

FNFDINOTIFY(Notify) {
    Extractor& extractor = *g_extractor;
    switch (fdint) {
    case fdintCOPY_FILE:
        return MakeEntry(extractor, pfdin->psz1);
    case fdintCLOSE_FILE_INFO: {
        const bool closed = Close(pfdin->hf) == 0;
        if (!closed) {
            extractor.result.step = pfdin->psz1;
            extractor.result.outcome = Outcome::LastError();
            return FALSE;
        }
        ++extractor.result.files;
        return TRUE;
    }
    case fdintNEXT_CABINET:
    case fdintPARTIAL_FILE:
        // One cabinet holds the whole package.
        extractor.result.step = "the archive";
        extractor.result.outcome = Outcome::Failure(ERROR_INVALID_DATA);
        return -1;
    default:
        return 0;
    }
}

using FdiCreateFunction = decltype(&FDICreate);
using FdiCopyFunction = decltype(&FDICopy);
using FdiDestroyFunction = decltype(&FDIDestroy);

}  // namespace

Extraction ExtractCabinet(const std::string& archive, const std::string& folder) {
    Extractor extractor;
    extractor.archive = &archive;
    extractor.folder = WideText(folder).c_str();
    extractor.result.step = "cabinet.dll";
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH - 16);
    if (length == 0 || length >= MAX_PATH - 16) {
        extractor.result.outcome = Outcome::Failure(length ? ERROR_BUFFER_OVERFLOW : GetLastError());
        return extractor.result;
    }
    lstrcpyW(system + length, L"\\cabinet.dll");
    // Its own dependencies are looked for in the system folder too.
    UniqueModule cabinet(LoadLibraryExW(system, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    FdiCreateFunction create = nullptr;
    FdiCopyFunction copy = nullptr;
    FdiDestroyFunction destroy = nullptr;
    if (cabinet) {
        create = reinterpret_cast<FdiCreateFunction>(reinterpret_cast<void*>(GetProcAddress(cabinet.get(), "FDICreate")));
        copy = reinterpret_cast<FdiCopyFunction>(reinterpret_cast<void*>(GetProcAddress(cabinet.get(), "FDICopy")));
        destroy = reinterpret_cast<FdiDestroyFunction>(reinterpret_cast<void*>(GetProcAddress(cabinet.get(), "FDIDestroy")));
    }
    if (!create || !copy || !destroy) {
        extractor.result.outcome = Outcome::LastError();
        return extractor.result;
    }
    g_extractor = &extractor;
    ERF failure{};
    HFDI context = create(Allocate, Release, Open, Read, Write, Close, Seek, cpuUNKNOWN, &failure);
    if (!context) {
        extractor.result.outcome = Outcome::Failure(ERROR_NOT_ENOUGH_MEMORY);
    } else {
        extractor.result.step = "the archive";
        if (!copy(context, const_cast<char*>(kArchiveName), const_cast<char*>(""), 0, Notify, nullptr, nullptr) &&
            extractor.result.outcome.Succeeded())
            // FDI's own reason: the archive is no cabinet, or its data is corrupt.
            extractor.result.outcome = Outcome::Failure(ERROR_INVALID_DATA);
        destroy(context);
    }
    g_extractor = nullptr;
    return extractor.result;
}
