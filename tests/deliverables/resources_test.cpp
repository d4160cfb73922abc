// The built deliverables as Windows and its users see them: version
// information, the setup program's manifest and icon, read back through the
// system's own functions, and both files still loading and running.
//
// DELIVERABLES_FOLDER (a Unix path) holds them as installed (as in dist/<target>)
// or a signed copy of them;
// EXPECTED_* are the build's version and maker settings.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

using namespace harness;

namespace {

// Adds the backslash only where it is missing, so the folder setting may end in a separator or
// not.
std::string Deliverable(const std::string& name) {
    std::string folder = UnixToWindowsPath(DELIVERABLES_FOLDER);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder + name;
}

// The project's version as the fixed part of a version resource holds it.
struct FixedVersion {
    DWORD high = 0, low = 0;
};

FixedVersion ExpectedFixedVersion() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(std::sscanf(EXPECTED_VERSION, "%u.%u.%u.%u", &a, &b, &c, &d), 4) << EXPECTED_VERSION;
    return {MAKELONG(b, a), MAKELONG(d, c)};
}

std::string Lower(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for the negative values that a
    // signed char above ASCII would give.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// ---- version information ----------------------------------------------

struct VersionCase {
    const char* label;
    const char* file;
    DWORD fileType;
    std::string description;
};

const std::vector<VersionCase> kVersionCases = {
    {"setup program", "uninstall.exe", VFT_APP, std::string(EXPECTED_PRODUCT) + " setup"},
    {"browser component", "Kestrova.dll", VFT_DLL, std::string(EXPECTED_PRODUCT) + " browser component"},
};

// The resource is copied into a block once, and each query then returns a pointer into that block,
// so the block must outlive fixed, translations and text. A failed ASSERT ends the whole test, and
// the rows after it go unchecked.
TEST(VersionResource, ReadsBackAsExplorerShowsIt) {
    const FixedVersion expected = ExpectedFixedVersion();
    for (const VersionCase& row : kVersionCases) {
        SCOPED_TRACE(row.label);
        const std::string path = Deliverable(row.file);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << path << ": error " << GetLastError();
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data())) << GetLastError();

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, expected.high);
        EXPECT_EQ(fixed->dwFileVersionLS, expected.low);
        EXPECT_EQ(fixed->dwProductVersionMS, expected.high);
        EXPECT_EQ(fixed->dwProductVersionLS, expected.low);
        EXPECT_EQ(fixed->dwFileType, row.fileType);
        // Only the flag bits that are set in the mask are valid, so the others are masked out
        // before the comparison.
        EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";

        // The texts of the first translation, as Explorer looks them up.
        struct Translation {
            WORD language, codePage;
        }* translations = nullptr;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                                   &length));
        ASSERT_GE(length, sizeof(Translation));
        EXPECT_EQ(translations[0].language, 0x409);
        char prefix[64];
        // The texts are filed under language and code page as eight hex digits. Language 0x409
        // with code page 0x4E4, for example, would be looked up under \StringFileInfo\040904e4\.
        std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", translations[0].language,
                      translations[0].codePage);

        const std::vector<std::pair<std::string, std::string>> fields = {
            {"CompanyName", EXPECTED_VENDOR},
            {"ProductName", EXPECTED_PRODUCT},
            {"FileDescription", row.description},
            {"FileVersion", EXPECTED_VERSION},
            {"ProductVersion", EXPECTED_VERSION},
            {"OriginalFilename", row.file},
            {"LegalCopyright", std::string("Copyright (C) ") + EXPECTED_COPYRIGHT_YEARS + " " + EXPECTED_VENDOR},
        };
        for (const auto& [name, value] : fields) {
            char* text = nullptr;
            UINT characters = 0;
            const std::string query = prefix + name;
            // An empty text counts as missing too. The loop goes on afterwards, so one run reports
            // each field that is wrong.
            if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &characters) ||
                characters == 0) {
                ADD_FAILURE() << name << " missing";
                continue;
            }
            EXPECT_EQ(std::string(text), value) << name;
        }
    }
}

// ---- the setup program's manifest and icon ------------------------------

// A deliverable loaded as data only: its resources without running its code.
struct ResourceFile {
    // Null when the file could not be loaded. Check it before calling Bytes, because FindResourceA
    // takes a null module as the running program and would search the test's own resources.
    HMODULE module = nullptr;
    explicit ResourceFile(const std::string& path)
        : module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ResourceFile() {
        if (module) FreeLibrary(module);
    }
    // A copy would free the same module a second time in its destructor.
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

    // The bytes of one resource; empty when there is none.
    std::string Bytes(LPCSTR type, LPCSTR name) const {
        // FindResourceA wants the name before the type, the reverse of this method's own
        // parameters.
        HRSRC found = FindResourceA(module, name, type);
        if (!found) return {};
        HGLOBAL loaded = LoadResource(module, found);
        const char* data = static_cast<const char*>(LockResource(loaded));
        // The size is passed because resource bytes may contain zeros. Copying them lets the
        // result outlive the module.
        return data ? std::string(data, SizeofResource(module, found)) : std::string();
    }
};

std::string WithoutXmlComments(std::string text) {
    // Each pass cuts one comment and searches again from the beginning: "a<!-- x -->b" has its
    // start at 1 and its end at 8, so 10 characters go and "ab" stays. A comment that is not
    // closed takes the rest of the text with it, which also ends the loop.
    for (size_t start; (start = text.find("<!--")) != std::string::npos;) {
        const size_t end = text.find("-->", start);
        text.erase(start, end == std::string::npos ? std::string::npos : end + 3 - start);
    }
    return text;
}

// The manifest as the loader reads it: an activation context made from the
// program's manifest resource, queried for run level, systems and settings.
TEST(SetupManifest, LoaderReadsAdministratorRunLevelAndSupportedSystems) {
    const std::string path = Deliverable("uninstall.exe");
    ACTCTXA request = {};
    request.cbSize = sizeof request;
    // Without this flag lpResourceName would be ignored.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE context = CreateActCtxA(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "manifest not read: error " << GetLastError();

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel = {};
    SIZE_T length = 0;
    // The context is never activated; it is handed to each query by its handle, so the answers
    // concern the setup program's manifest and not that of the test.
    EXPECT_TRUE(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &runLevel, sizeof runLevel,
                             &length))
        << GetLastError();
    EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
    EXPECT_EQ(runLevel.UiAccess, 0u);

    // The systems' layout of the answer: a count, then per element the GUID,
    // its kind and the highest version tested (8-byte aligned).
    struct SupportedSystem {
        GUID id;
        DWORD type;
        ULONGLONG maxVersionTested;
    };
    struct {
        DWORD count;
        SupportedSystem elements[16];
    } systems = {};
    ASSERT_TRUE(QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, &systems,
                             sizeof systems, &length))
        << GetLastError();
    // This proves that the structures above match the system's layout before their elements are
    // read. The count takes 8 bytes with its padding and an element 32, so five systems give 8 + 5
    // * 32 = 168.
    ASSERT_EQ(length, offsetof(decltype(systems), elements) + systems.count * sizeof(SupportedSystem));
    struct System {
        const char* name;
        GUID id;
    };
    const System expected[] = {
        {"Vista", {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}}},
        {"7", {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}},
        {"8", {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}},
        {"8.1", {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}},
        {"10 and 11", {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}},
    };
    // The equal count, together with the search for each system below, rules out entries beyond
    // the expected ones.
    EXPECT_EQ(systems.count, std::size(expected));
    for (const System& system : expected) {
        // The count is capped at the size of the array, because the check above is an EXPECT and
        // lets the loop run even after a wrong count.
        const auto begin = systems.elements, end = systems.elements + std::min<DWORD>(systems.count, 16);
        const bool listed = std::any_of(begin, end, [&](const SupportedSystem& element) {
            return IsEqualGUID(element.id, system.id) && element.type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS;
        });
        EXPECT_TRUE(listed) << "Windows " << system.name;
    }

    // No DPI awareness in either of the settings' name spaces.
    for (const wchar_t* space : {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                                 L"http://schemas.microsoft.com/SMI/2016/WindowsSettings"}) {
        // The name is held twice, narrow for the failure message and wide for the query.
        for (const auto& [label, name] : {std::pair{"dpiAware", L"dpiAware"}, {"dpiAwareness", L"dpiAwareness"}}) {
            wchar_t value[64] = {};
            SIZE_T written = 0;
            EXPECT_FALSE(QueryActCtxSettingsW(0, context, space, name, value, std::size(value), &written))
                << "declares " << label;
            // The failure alone would not prove that the setting is absent, since a bad argument
            // or a short buffer fails as well. Only this error says that the key is not there.
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SXS_KEY_NOT_FOUND)) << label;
        }
    }
    ReleaseActCtx(context);
}

// The manifest's identity names our version and the program's own processor
// (with another one Windows refuses to start the program).
TEST(SetupManifest, IdentityNamesVersionAndProcessor) {
    ResourceFile setup(Deliverable("uninstall.exe"));
    ASSERT_NE(setup.module, nullptr) << GetLastError();
    // Comments are removed first, so that a version or setting mentioned only in a comment neither
    // satisfies nor breaks the searches below.
    const std::string manifest = WithoutXmlComments(setup.Bytes(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID));
    ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource 1";
    // The pointer size is that of the test itself, so the test has to be built for the same
    // processor as the setup program.
    const std::string architecture = sizeof(void*) == 8 ? "amd64" : "x86";
    EXPECT_NE(manifest.find("version=\"" EXPECTED_VERSION "\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("processorArchitecture=\"" + architecture + "\""), std::string::npos) << manifest;
    // In lower case this one search finds both dpiAware and dpiAwareness, however they are
    // written.
    EXPECT_EQ(Lower(manifest).find("dpiaware"), std::string::npos) << manifest;
}

// The icon group that Explorer and "uninstall.exe,0" show, in each of its sizes.
TEST(SetupIcon, FirstIconGroupHoldsEverySize) {
    const std::string path = Deliverable("uninstall.exe");
    ResourceFile setup(path);
    ASSERT_NE(setup.module, nullptr) << GetLastError();
    const std::string group = setup.Bytes(RT_GROUP_ICON, MAKEINTRESOURCEA(1));
    ASSERT_GE(group.size(), 6u) << "no RT_GROUP_ICON resource 1";

#pragma pack(push, 2)
    // Packed to 2 bytes an entry takes 14 bytes, as in the resource; natural alignment would pad
    // it to 16 and shift each entry after the first. Three images make a group of 6 + 3 * 14 = 48
    // bytes.
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    WORD count = 0;
    // The group begins with three words, and the number of images is the third, at offset 4.
    std::memcpy(&count, group.data() + 4, sizeof count);
    ASSERT_EQ(group.size(), 6 + count * sizeof(GroupEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        GroupEntry entry;
        // Copied out because the bytes in the string need not be aligned for the structure.
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.bitCount, 32);
        // An entry only describes its image; the pixels are in an RT_ICON resource of their own,
        // found by the entry's id.
        EXPECT_EQ(setup.Bytes(RT_ICON, MAKEINTRESOURCEA(entry.id)).size(), entry.bytes) << "image " << entry.id;
        sizes.push_back(entry.width);
    }
    // The order counts as well as the set of sizes.
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));

    // LoadImageA stretches the nearest image when a size is absent, so this loop cannot replace
    // the check of the sizes above. It shows that the system can turn the images into icons.
    for (int size : {16, 32, 48}) {
        HICON icon = static_cast<HICON>(LoadImageA(setup.module, MAKEINTRESOURCEA(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size << ": error " << GetLastError();
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap = {};
        GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        EXPECT_EQ(bitmap.bmHeight, size);
        // GetIconInfo makes new bitmaps that belong to the caller, so destroying the icon does not
        // free them.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }

    // How the shell takes "path,0" for a file's or an uninstall entry's icon.
    EXPECT_GE(ExtractIconExA(path.c_str(), -1, nullptr, nullptr, 0), 1u);
    HICON large = nullptr, small = nullptr;
    // The large and the small icon are counted separately, hence 2 for one index.
    EXPECT_EQ(ExtractIconExA(path.c_str(), 0, &large, &small, 1), 2u);
    EXPECT_NE(large, nullptr);
    EXPECT_NE(small, nullptr);
    if (large) DestroyIcon(large);
    if (small) DestroyIcon(small);
}

// ---- the files still load and run --------------------------------------

TEST(Deliverables, SetupProgramDeletesAProgramFolder) {
    // The folder is made in the real Program Files, so the test needs the rights to write there.
    char programFiles[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programFiles), S_OK);
    const std::string folder = std::string(programFiles) + "\\KestrovaResourcesTest\\";
    // Clears what an interrupted earlier run may have left, so that the folder holds just the two
    // files written next.
    RemoveTree(folder);
    WriteFileBytes(folder + "toolbar.ini", "[Main]\r\n");
    WriteFileBytes(folder + "sub\\module.dll", "m");

    RunResult run = RunProgram(Quote(Deliverable("uninstall.exe")) + " -df " + Quote(folder), PressInTurn({}), 60000);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
    EXPECT_FALSE(FolderExists(folder));
    // Does the tidying when the setup program did not delete the folder.
    RemoveTree(folder);
}

TEST(Deliverables, ComponentLoadsWithItsEntryPoint) {
    // Unlike ResourceFile this is a full load: the component's start code runs and its imports
    // must resolve, so it has to be built for the same processor as the test.
    HMODULE component = LoadLibraryA(Deliverable("Kestrova.dll").c_str());
    ASSERT_NE(component, nullptr) << GetLastError();
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(component, "NSGetModule")), nullptr);
    FreeLibrary(component);
}

}  // namespace
