// The run lock's rules: every way of writing a folder that differs only in
// the case of a..z, a "\\?\" prefix or trailing backslashes gives one lock
// name; a name is always "kestrova-setup-" + 16 hex digits + ".lock"; and a
// denying or inherit-only entry, or one for the running administrator, never
// lets others change the folder.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "path_text.h"
#include "folder_access.h"
#include "run_lock_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string name = RunLockFileName(text);
    FUZZ_CHECK(name.size() == 36 && name.rfind("kestrova-setup-", 0) == 0 && name.substr(31) == ".lock");
    for (size_t k = 15; k < 31; ++k) FUZZ_CHECK((name[k] >= '0' && name[k] <= '9') || (name[k] >= 'a' && name[k] <= 'f'));
    const std::string key = FolderKey(text);
    FUZZ_CHECK(FolderKey(key) == key || key.rfind("\\\\?\\", 0) == 0 || key.rfind("\\\\", 0) == 0);
    FUZZ_CHECK(key.empty() || key.back() != '\\');
    FUZZ_CHECK(RunLockFileName(LowerAsciiLetters(text)) == name || LowerAsciiLetters(text).rfind("\\\\?\\unc\\", 0) == 0);
    // Backslashes added at the end (unless they would make a "\\?\" prefix).
    if (text.rfind("\\\\", 0) != 0) FUZZ_CHECK(RunLockFileName(std::string(text) + "\\\\") == name);

    if (size >= 4) {
        std::uint32_t mask;
        std::memcpy(&mask, data, 4);
        const std::string_view trustee = text.substr(4);
        for (const FolderRole role : {FolderRole::Tree, FolderRole::Ancestor}) {
            FUZZ_CHECK(!EntryLetsOthersChange({AccessEntryKind::Deny, false, mask, trustee}, role, ""));
            FUZZ_CHECK(!EntryLetsOthersChange({AccessEntryKind::Allow, true, mask, trustee}, role, ""));
            FUZZ_CHECK(!EntryLetsOthersChange({AccessEntryKind::Allow, false, mask, trustee}, role, trustee) ||
                       trustee.empty());
            // What lets others replace an entry on the way lets them change the folder's content too.
            if (EntryLetsOthersChange({AccessEntryKind::Allow, false, mask, trustee}, FolderRole::Ancestor, ""))
                FUZZ_CHECK(EntryLetsOthersChange({AccessEntryKind::Allow, false, mask, trustee}, FolderRole::Tree, ""));
        }
    }
    return 0;
}
