// The list of operations pending until the next start: the pairs read lie
// in order inside the stored text, each ended by its zeros; removing none
// gives the text back unit for unit, removing all leaves no pair, and
// removing some leaves exactly the others, as they were.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "pending_operations.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses which pairs go; the rest is the stored text.
    const unsigned choice = data[0];
    std::u16string stored((size - 1) / 2, u'\0');
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    const std::u16string_view view(stored);
    const auto read = ReadPendingOperations(view);
    size_t previousEnd = 0;
    for (const auto& operation : read) {
        FUZZ_CHECK(operation.begin == previousEnd && operation.end <= stored.size());
        FUZZ_CHECK(!operation.source.empty());
        FUZZ_CHECK(operation.end == operation.begin + operation.source.size() + operation.target.size() + 2);
        FUZZ_CHECK(stored[operation.end - 1] == u'\0');
        previousEnd = operation.end;
    }
    const auto text = [](const std::vector<char16_t>& units) { return std::u16string(units.begin(), units.end()); };
    FUZZ_CHECK(text(WithoutPendingOperations(view, read, std::vector<bool>(read.size(), false))) == stored);
    const std::u16string none = text(WithoutPendingOperations(view, read, std::vector<bool>(read.size(), true)));
    FUZZ_CHECK(ReadPendingOperations(std::u16string_view(none)).empty());
    std::vector<bool> removed(read.size());
    std::vector<std::u16string> keptSources;
    for (size_t i = 0; i < read.size(); ++i) {
        removed[i] = ((choice >> (i % 8)) & 1) != 0;
        if (!removed[i]) keptSources.emplace_back(read[i].source);
    }
    const std::u16string kept = text(WithoutPendingOperations(view, read, removed));
    const auto again = ReadPendingOperations(std::u16string_view(kept));
    FUZZ_CHECK(again.size() == keptSources.size());
    for (size_t i = 0; i < again.size(); ++i) FUZZ_CHECK(again[i].source == keptSources[i]);
    const std::u16string_view path = PendingOperationPath(view);
    FUZZ_CHECK(path.empty() || (path.size() >= 3 && path[1] == u':' && path[2] == u'\\'));
    return 0;
}
