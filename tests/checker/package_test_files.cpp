#include "package_test_files.h"

#include "path_text.h"

namespace {

void Put16(std::string& bytes, size_t at, std::uint32_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& bytes, size_t at, std::uint32_t value) {
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

void PutText(std::string& bytes, size_t at, const std::string& text) {
    if (bytes.size() < at + text.size() + 1) bytes.resize(at + text.size() + 1, '\0');
    bytes.replace(at, text.size(), text);
}

constexpr std::uint32_t kSectionRva = 0x1000;
constexpr size_t kSectionOffset = 0x200;

}  // namespace

std::string MakeModuleImage(const ModuleSpec& spec) {
    // The section: export directory, name table and names; then the resource tree.
    std::string section(40, '\0');
    const size_t names = section.size();
    section.resize(names + 4 * spec.exports.size(), '\0');
    Put32(section, 24, static_cast<std::uint32_t>(spec.exports.size()));
    Put32(section, 32, kSectionRva + static_cast<std::uint32_t>(names));
    for (size_t k = 0; k < spec.exports.size(); ++k) {
        const size_t at = section.size();
        PutText(section, at, spec.exports[k]);
        Put32(section, names + 4 * k, kSectionRva + static_cast<std::uint32_t>(at));
    }
    section.resize((section.size() + 7) & ~size_t(7), '\0');
    const size_t resources = section.size();
    if (spec.versionMs) {
        // Type 16, name 1, language 0x409, each a directory of one entry.
        const std::uint32_t ids[] = {16, 1, 0x409};
        for (int level = 0; level < 3; ++level) {
            const size_t directory = resources + 24 * level;
            Put16(section, directory + 14, 1);
            Put32(section, directory + 16, ids[level]);
            Put32(section, directory + 20, level < 2 ? (0x80000000u | (24 * (level + 1))) : 72);
        }
        const size_t data = resources + 88;
        Put32(section, resources + 72, kSectionRva + static_cast<std::uint32_t>(data));
        Put32(section, resources + 76, 92);
        Put16(section, data, 92);
        Put16(section, data + 2, 52);
        const std::string key = "VS_VERSION_INFO";
        for (size_t k = 0; k <= key.size(); ++k) Put16(section, data + 6 + 2 * k, k < key.size() ? key[k] : 0);
        Put32(section, data + 40, 0xFEEF04BD);
        Put32(section, data + 48, *spec.versionMs);
        Put32(section, data + 52, spec.versionLs.value_or(0));
        Put32(section, data + 88, 0);
    }
    section.resize((section.size() + 7) & ~size_t(7), '\0');
    const size_t imports = section.size();
    if (!spec.imports.empty()) {
        // One descriptor per DLL and one of zeros, then the names.
        section.resize(imports + 20 * (spec.imports.size() + 1), '\0');
        for (size_t k = 0; k < spec.imports.size(); ++k) {
            const size_t at = section.size();
            PutText(section, at, spec.imports[k]);
            Put32(section, imports + 20 * k + 12, kSectionRva + static_cast<std::uint32_t>(at));
        }
    }
    section.resize((section.size() + 0x1FF) & ~size_t(0x1FF), '\0');

    const bool wide = spec.machine == 0x8664;
    const size_t optionalSize = wide ? 240 : 224;
    std::string image(kSectionOffset, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, 0x40);
    PutText(image, 0x40, "PE");
    const size_t coff = 0x44;
    Put16(image, coff, spec.machine);
    Put16(image, coff + 2, 1);
    Put16(image, coff + 16, static_cast<std::uint32_t>(optionalSize));
    Put16(image, coff + 18, 0x0002 | (spec.dll ? 0x2000 : 0));
    const size_t optional = coff + 20;
    Put16(image, optional, wide ? 0x20B : 0x10B);
    const size_t directories = optional + (wide ? 112 : 96);
    Put32(image, directories - 4, 16);
    if (!spec.exports.empty()) {
        Put32(image, directories, kSectionRva);
        Put32(image, directories + 4, 40);
    }
    if (!spec.imports.empty()) {
        Put32(image, directories + 8, kSectionRva + static_cast<std::uint32_t>(imports));
        Put32(image, directories + 12, static_cast<std::uint32_t>(20 * (spec.imports.size() + 1)));
    }
    // SizeOfImage (the section rounded up to the section alignment) and SizeOfHeaders.
    Put32(image, optional + 56, kSectionRva + ((static_cast<std::uint32_t>(section.size()) + 0xFFF) & ~0xFFFu));
    Put32(image, optional + 60, kSectionOffset);
    if (spec.versionMs) {
        Put32(image, directories + 16, kSectionRva + static_cast<std::uint32_t>(resources));
        Put32(image, directories + 20, 180);
    }
    const size_t header = optional + optionalSize;
    PutText(image, header, ".data");
    Put32(image, header + 8, static_cast<std::uint32_t>(section.size()));
    Put32(image, header + 12, kSectionRva);
    Put32(image, header + 16, static_cast<std::uint32_t>(section.size()));
    Put32(image, header + 20, kSectionOffset);
    image.resize(kSectionOffset, '\0');
    return image + section;
}

PackageReader ReaderOf(const PackageFiles& files) {
    return {[&files](const std::string& relative) -> std::optional<std::string> {
        for (const auto& [name, bytes] : files)
            if (LowerAsciiLetters(name) == LowerAsciiLetters(relative)) return bytes;
        return std::nullopt;
    }};
}

PackageFiles SamplePackage() {
    const std::string module = MakeModuleImage({});
    ModuleSpec scanner;
    scanner.versionMs = 0x00020000;
    scanner.versionLs = 0x00000001;
    return {
        {"toolbar.ini",
         "[Main]\r\nModuleKey=SampleBar\r\nBarName=Sample Bar\r\nDllVer=3\r\nDllName=SampleBar.dll\r\n"
         "MenuName=Sample Bar\r\nInstalledPage=http://www.example.test/installed.html\r\n"
         "UninstallPrompt=Remove Sample Bar and its parental controls?\r\n\r\n"
         "[FileList]\r\nlogo.ico=\r\ntivra.dll=\r\nSampleHelper.dll=register\r\nbundle.cfg=\r\nBundleHelper.dll=\r\n"},
        {"SampleBar.dll", module},
        {"SampleHelper.dll", module},
        {"BundleHelper.dll", module},
        {"Cache\\BundleHelper.dll", module},
        {"logo.ico", std::string(64, '\x01')},
        {"tivra.dll", MakeModuleImage(scanner)},
        {"bundle.cfg", "BundleHelper.dll=regsvr32.exe /s \"%s\"\r\nreadme.txt=-\r\n"},
        {"Cache\\bundle.cfg", "BundleHelper.dll=regsvr32.exe /s \"%s\"\r\nreadme.txt=-\r\n"},
    };
}
