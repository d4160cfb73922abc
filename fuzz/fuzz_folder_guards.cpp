// The folder guards: a path that the tree deletion accepts always names a
// folder at least two names below a drive root, with both names real (not
// empty, not "." or "..", not starting with a blank); a path accepted by the
// -df mode always holds "progra" followed later by a backslash. A "\\?\"
// or "\\.\" prefix comes off whole, and a path without one is kept.
#include <string>
#include <string_view>

#include "folder_guards.h"
#include "fuzz_check.h"
#include "path_text.h"

static bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string_view path(reinterpret_cast<const char*>(data), size);
    if (IsDeletableFolder(path)) {
        size_t root = path.find(":\\");
        FUZZ_CHECK(root != std::string_view::npos);
        std::string_view rest = path.substr(root + 2);
        size_t separator = rest.find('\\');
        FUZZ_CHECK(separator != std::string_view::npos && separator > 0);
        FUZZ_CHECK(IsNameStart(rest[0]));
        FUZZ_CHECK(separator + 1 < rest.size() && IsNameStart(rest[separator + 1]));
        // What the deletion works on, with its backslash, is the same folder.
        FUZZ_CHECK(IsDeletableFolder(IncludeBackslash(path)));
    }
    if (IsProgramFolderPath(path)) {
        FUZZ_CHECK(size >= 9);
        size_t found = LowerAsciiLetters(path).find("progra");
        FUZZ_CHECK(found != std::string::npos && path.find('\\', found) != std::string_view::npos);
    }
    // A prefix comes off whole; a path without one stays as it is.
    bool prefixed = false;
    const std::string_view without = WithoutNamespacePrefix(path, prefixed);
    FUZZ_CHECK(path.substr(path.size() - without.size()) == without);
    FUZZ_CHECK(without.size() == (prefixed ? size - 4 : size));
    if (prefixed) FUZZ_CHECK(path.substr(0, 2) == "\\\\" && path[3] == '\\');
    return 0;
}
