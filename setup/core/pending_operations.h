// The system's list of file operations pending until its next start
// (PendingFileRenameOperations, a REG_MULTI_SZ): pairs of a source path and a
// target path, in the order they run; an empty target deletes the source. No
// call takes one back, and other programs write pairs there too: an edit
// removes whole pairs and keeps everything else exactly as stored. Pure: no
// Windows header. `Unit` is a UTF-16 code unit as the registry holds it
// (wchar_t on Windows, char16_t anywhere).
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

template <typename Unit>
struct PendingOperation {
    std::basic_string_view<Unit> source;
    std::basic_string_view<Unit> target;  // empty: the source is deleted
    std::size_t begin = 0;                // where the pair lies in the stored text,
    std::size_t end = 0;                  // its strings' terminating zeros included
};

// The pairs of `stored`, in order. What follows the last whole pair (the
// list's closing empty string, a source left without its target, a last
// string that has no terminating zero) is no pair.
template <typename Unit>
std::vector<PendingOperation<Unit>> ReadPendingOperations(std::basic_string_view<Unit> stored) {
    std::vector<PendingOperation<Unit>> operations;
    std::size_t at = 0;
    // Each pair is two strings, each ended by a zero; an empty source ends the
    // list (the closing empty string), and what follows it is nobody's.
    for (;;) {
        const std::size_t sourceEnd = stored.find(Unit(0), at);
        if (sourceEnd == stored.npos || sourceEnd == at) break;
        const std::size_t targetEnd = stored.find(Unit(0), sourceEnd + 1);
        if (targetEnd == stored.npos) break;
        operations.push_back({stored.substr(at, sourceEnd - at), stored.substr(sourceEnd + 1, targetEnd - sourceEnd - 1),
                              at, targetEnd + 1});
        at = targetEnd + 1;
    }
    return operations;
}

// `stored` without the pairs of `operations` (as ReadPendingOperations gave
// them) whose `removed` flag is set; every other code unit stays as stored.
template <typename Unit>
std::vector<Unit> WithoutPendingOperations(std::basic_string_view<Unit> stored,
                                           const std::vector<PendingOperation<Unit>>& operations,
                                           const std::vector<bool>& removed) {
    std::size_t removedUnits = 0;
    for (std::size_t index = 0; index < operations.size() && index < removed.size(); ++index)
        if (removed[index]) removedUnits += operations[index].end - operations[index].begin;
    std::vector<Unit> kept(stored.size() - removedUnits);
    Unit* out = kept.data();
    std::size_t copiedUpTo = 0;
    for (std::size_t index = 0; index < operations.size() && index < removed.size(); ++index) {
        if (!removed[index]) continue;
        for (std::size_t at = copiedUpTo; at < operations[index].begin; ++at) *out++ = stored[at];
        copiedUpTo = operations[index].end;
    }
    for (std::size_t at = copiedUpTo; at < stored.size(); ++at) *out++ = stored[at];
    return kept;
}

// The drive-letter path that a stored path names ("\??\C:\x" and "\\?\C:\x"
// give "C:\x"); empty for any other form (a device or a network name), which
// names no file of a local folder.
template <typename Unit>
std::basic_string_view<Unit> PendingOperationPath(std::basic_string_view<Unit> stored) {
    const Unit system[] = {'\\', '?', '?', '\\'};
    const Unit literal[] = {'\\', '\\', '?', '\\'};
    if (stored.size() >= 4 && (std::basic_string_view<Unit>(stored.data(), 4) == std::basic_string_view<Unit>(system, 4) ||
                               std::basic_string_view<Unit>(stored.data(), 4) == std::basic_string_view<Unit>(literal, 4)))
        stored.remove_prefix(4);
    const bool driveLetter = stored.size() >= 3 &&
                             ((stored[0] >= 'A' && stored[0] <= 'Z') || (stored[0] >= 'a' && stored[0] <= 'z')) &&
                             stored[1] == ':' && stored[2] == '\\';
    return driveLetter ? stored : std::basic_string_view<Unit>();
}
