// Path texts and the folder guards of the deletion code. Pure: no Windows header.
// Paths are 8-bit ANSI in drive-letter form; nothing here asks the file system.
#pragma once
#include <string>
#include <string_view>

// `path` with a backslash appended when it is not empty and does not end in one.
std::string IncludeBackslash(std::string_view path);

// Up to and including the last backslash or colon ("" when there is none).
std::string FolderPart(std::string_view path);

// What follows the last backslash or colon.
std::string FileNamePart(std::string_view path);

// Letters A..Z turned to a..z, every other byte unchanged.
std::string LowerAsciiLetters(std::string_view text);
// Letters a..z turned to A..Z, every other byte unchanged.
std::string UpperAsciiLetters(std::string_view text);

// Whether the -df mode may hand `path` to the tree deletion: at least 9
// characters, and "progra" (any case) followed at or after it by a backslash.
bool IsProgramFolderPath(std::string_view path);

// Whether the tree deletion may work on `path`: at least two folder names
// below a drive root ("X:\"), both beginning with a letter, digit or "_".
bool IsDeletableFolder(std::string_view path);

// Whether `name`, joined to a folder, names a file inside that folder: a
// relative name (no drive, no leading separator, no ":" stream), none of whose
// parts is ".." or only dots and blanks, nor a device name (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9, with any extension and any case). Both "\" and "/"
// separate parts, as they do for the system.
bool IsNameWithinFolder(std::string_view name);
