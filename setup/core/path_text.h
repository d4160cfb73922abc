// Path texts: parts of paths, names within a folder, final paths. Pure: no Windows header.
// Paths are UTF-8 texts in drive-letter form, read byte by byte (every
// separator and drive letter is ASCII); nothing here asks the file system.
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

// Whether the system opens a file of this name (one part of a path) as a
// device: CON, PRN, AUX, NUL, COM1-9 and LPT1-9 (the digit also as a
// superscript one, two or three, which the system counts as digits; the name
// is UTF-8), in any case, also with an extension or with blanks before it
// ("NUL.txt", "com1 .log").
bool IsDeviceName(std::string_view part);

// Whether `name`, joined to a folder, names a file inside that folder: a
// relative name (no drive, no leading separator, no ":" stream), none of whose
// parts is ".." or only dots and blanks, nor a device name (IsDeviceName).
// Both "\" and "/" separate parts, as they do for the system.
bool IsNameWithinFolder(std::string_view name);

// A path as the system answers it for an opened entry ("\\?\C:\x" or
// "\\?\UNC\server\share\x") in the form paths are written in: "C:\x" or
// "\\server\share\x". Any other text is returned unchanged.
std::string WithoutFinalPathPrefix(std::string_view finalPath);

// Whether `finalPath`, the system's answer for an opened entry, is the place
// `relative` below `rootFinalPath` (the root's own answer): both are taken
// without their "\\?\" prefix, joined with one backslash, compared ignoring
// the case of A..Z and one trailing backslash on either side. Other bytes
// must match exactly, so a name outside ASCII in another case does not match.
bool IsFinalPathBelow(std::string_view finalPath, std::string_view rootFinalPath, std::string_view relative);
