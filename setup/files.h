// File and folder helpers of the setup program. Paths are UTF-8, passed to the
// system's wide-character functions (wide_text.h); folders end in a backslash
// where the caller joins names to them.
#pragma once
#include <cstdint>
#include <string>

#include "win32/outcome.h"

bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

// Creates `folder` with every missing parent folder; success when it exists
// afterwards, else why the first folder that could not be made was refused.
Outcome CreateFolderTree(const std::string& folder);

// Copies `source` over `target`, replacing a file that is there. The copy is
// left writable, whatever the source's read-only attribute.
Outcome CopyFileReplacing(const std::string& source, const std::string& target);
// Success when the file is gone afterwards (a missing file counts as gone).
Outcome DeleteFileIfPresent(const std::string& path);
// Success when the folder is gone afterwards (a missing one counts as gone);
// a folder that holds anything stays, and the failure says so.
Outcome RemoveEmptyFolder(const std::string& path);
// Has the system delete `path` (a file, or a folder empty by then) at its next
// start, before any program can hold it: for a file in use. Needs
// administrator rights.
Outcome ScheduleDeletionAtNextStart(const std::string& path);

// Where the system resolves an open file or folder ("\\?\C:\..." form,
// UTF-8): short names and links resolved. "" when it cannot say.
std::string FinalPathOf(HANDLE entry);

// What the files below `folder` hold, in KB rounded up, for the list of
// installed programs. Folder links (reparse points) are neither entered nor
// counted; a folder that cannot be listed counts as empty; the sum stops at
// 0xFFFFFFFF KB.
std::uint32_t FolderSizeInKilobytes(const std::string& folder);

// The short (8.3) form of an existing path; "" when the system gives none.
std::string ShortPathOf(const std::string& path);

// Reads the whole file into `contents`; why not when it cannot be opened or
// read (`contents` then holds what was read before).
Outcome ReadWholeFile(const std::string& path, std::string& contents);

// The user's temporary folder, ending in a backslash; "" when the system gives none.
std::string GetTempFolder();

// The file version of `path` as "a.b.c.d"; "" without a readable version resource.
std::string GetFileVersionText(const std::string& path);
