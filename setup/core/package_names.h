// The names a package gives in toolbar.ini (ModuleKey, DllName, the FileList
// keys) and the paths they make. Each is one plain name that the file system
// keeps as written, so the folder or file made is named exactly so, and every
// path the toolbar needs stays within MAX_PATH. Pure: no Windows header;
// names are UTF-8.
#pragma once
#include <cstddef>
#include <string_view>

// Why `name` is not one plain name, in a few words; nullptr when it is one.
// Refused: the empty name, a path separator ("\" or "/"), "." and "..", a
// character the system refuses in a name (a control character or one of
// <>:"|?*), a trailing dot or blank (the file system drops them), a device
// name (IsDeviceName), and the form of a short alias: an 8.3 name whose part
// before the dot ends in "~" and letters or digits ("SAMPLE~1", "SAMP~IEU",
// "BAR~12.DLL"), which may name another entry.
const char* WhyNotPlainName(std::string_view name);

// The longest path the system's ANSI and shell functions take: MAX_PATH wide
// characters, its terminating zero included.
inline constexpr size_t kMaxPathCharacters = 260;

// How many wide (UTF-16) characters the UTF-8 `text` makes: a sequence of
// four bytes makes two, any other sequence one.
size_t WideLength(std::string_view text);
