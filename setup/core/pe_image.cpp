#include "pe_image.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kVersionResourceType = 16;
// More names than any export table of a module holds: a bound for damaged tables.
constexpr std::uint32_t kMostExportNames = 1u << 16;
// More DLLs than any import table names: a bound for damaged tables.
constexpr std::uint32_t kMostImportedDlls = 1u << 12;
constexpr std::uint16_t kFileIsDll = 0x2000;

struct Bytes {
    std::string_view data;

    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= data.size() && size <= data.size() - offset;
    }
    std::optional<std::uint16_t> U16(std::uint64_t offset) const {
        if (!Has(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(static_cast<unsigned char>(data[offset]) |
                                          static_cast<unsigned char>(data[offset + 1]) << 8);
    }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const {
        const auto low = U16(offset), high = U16(offset + 2);
        if (!low || !high) return std::nullopt;
        return static_cast<std::uint32_t>(*low) | static_cast<std::uint32_t>(*high) << 16;
    }
};

struct Section {
    std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
    std::string name;
};

struct Layout {
    Bytes file;
    std::vector<Section> sections;

    // The file offset of an address relative to the image, or nullopt when no
    // section holds it in the file.
    std::optional<std::uint64_t> OffsetOf(std::uint32_t rva) const {
        for (const Section& section : sections) {
            const std::uint64_t start = section.virtualAddress;
            const std::uint64_t span = std::max(section.virtualSize, section.rawSize);
            if (rva < start || rva - start >= span || rva - start >= section.rawSize) continue;
            return static_cast<std::uint64_t>(section.rawOffset) + (rva - start);
        }
        return std::nullopt;
    }
};

// The zero-ended text at `rva`, when the file holds it whole.
std::optional<std::string_view> TextAt(const Layout& layout, std::uint32_t rva) {
    const auto at = layout.OffsetOf(rva);
    if (!at || *at >= layout.file.data.size()) return std::nullopt;
    const std::string_view rest = layout.file.data.substr(*at);
    const size_t end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    return rest.substr(0, end);
}

std::vector<std::string> ReadExportNames(const Layout& layout, std::uint32_t directoryRva) {
    std::vector<std::string> names;
    const auto directory = layout.OffsetOf(directoryRva);
    if (!directory) return names;
    const auto count = layout.file.U32(*directory + 24), namesRva = layout.file.U32(*directory + 32);
    if (!count || !namesRva || *count > kMostExportNames) return names;
    const auto table = layout.OffsetOf(*namesRva);
    if (!table) return names;
    size_t total = 0;
    for (std::uint32_t k = 0; k < *count; ++k) {
        const auto nameRva = layout.file.U32(*table + 4ull * k);
        if (!nameRva) break;
        const std::optional<std::string_view> name = TextAt(layout, *nameRva);
        if (!name) continue;
        // Real tables name each export once: names that would add up to more
        // than the file (one text named again and again) end the list.
        total += name->size();
        if (total > layout.file.data.size()) break;
        names.emplace_back(*name);
    }
    return names;
}

// The DLL names of the import descriptors (20 bytes each, ended by one of zeros).
std::vector<std::string> ReadImportedDlls(const Layout& layout, std::uint32_t directoryRva) {
    std::vector<std::string> names;
    const auto directory = layout.OffsetOf(directoryRva);
    if (!directory) return names;
    size_t total = 0;
    for (std::uint32_t k = 0; k < kMostImportedDlls; ++k) {
        const auto nameRva = layout.file.U32(*directory + 20ull * k + 12);
        if (!nameRva || *nameRva == 0) break;
        const std::optional<std::string_view> name = TextAt(layout, *nameRva);
        if (!name) continue;
        total += name->size();
        if (total > layout.file.data.size()) break;
        names.emplace_back(*name);
    }
    return names;
}

// Why the loader refuses the image's layout, or "" (see ReadPeImage).
std::string LoaderRefusal(const Layout& layout, std::uint32_t headersSize, std::uint32_t imageSize) {
    const std::uint64_t fileSize = layout.file.data.size();
    const std::string fileBytes = " (" + std::to_string(fileSize) + " bytes)";
    if (headersSize > fileSize)
        return "its headers (SizeOfHeaders " + std::to_string(headersSize) + ") are longer than the file" + fileBytes +
               ": the file is cut short";
    for (const Section& section : layout.sections) {
        const std::uint64_t end = std::uint64_t(section.rawOffset) + section.rawSize;
        // A section without data in the file (uninitialised data) has no end there.
        if (section.rawSize != 0 && end > fileSize)
            return "its section " + section.name + " ends at byte " + std::to_string(end) +
                   ", past the end of the file" + fileBytes + ": the file is cut short";
        if (std::uint64_t(section.virtualAddress) + section.virtualSize > imageSize)
            return "its section " + section.name + " lies beyond the image's size (SizeOfImage " +
                   std::to_string(imageSize) + "): the headers are damaged";
    }
    return {};
}

// The offset (within the resource section) of the first entry of a resource
// directory, or of the entry with `id` when one is given; nullopt for none.
std::optional<std::uint32_t> DirectoryEntry(const Bytes& resources, std::uint32_t directory,
                                            std::optional<std::uint32_t> id) {
    const auto named = resources.U16(directory + 12ull), ids = resources.U16(directory + 14ull);
    if (!named || !ids) return std::nullopt;
    const std::uint32_t total = std::uint32_t(*named) + *ids;
    for (std::uint32_t k = 0; k < total; ++k) {
        const std::uint64_t entry = directory + 16ull + 8ull * k;
        const auto name = resources.U32(entry), target = resources.U32(entry + 4);
        if (!name || !target) return std::nullopt;
        if (!id || (k >= *named && *name == *id)) return *target;
    }
    return std::nullopt;
}

std::optional<PeFileVersion> ReadFileVersion(const Layout& layout, std::uint32_t resourceRva) {
    const auto sectionOffset = layout.OffsetOf(resourceRva);
    if (!sectionOffset || *sectionOffset >= layout.file.data.size()) return std::nullopt;
    const Bytes resources{layout.file.data.substr(*sectionOffset)};
    // Type, then name, then language: each level a directory (high bit set);
    // the language's entry points at the data entry.
    std::optional<std::uint32_t> entry = DirectoryEntry(resources, 0, kVersionResourceType);
    for (int level = 0; level < 2 && entry; ++level) {
        if (!(*entry & 0x80000000u)) return std::nullopt;
        entry = DirectoryEntry(resources, *entry & 0x7FFFFFFFu, std::nullopt);
    }
    if (!entry || (*entry & 0x80000000u)) return std::nullopt;
    const auto dataRva = resources.U32(*entry), dataSize = resources.U32(*entry + 4ull);
    if (!dataRva || !dataSize) return std::nullopt;
    const auto dataOffset = layout.OffsetOf(*dataRva);
    if (!dataOffset || !layout.file.Has(*dataOffset, *dataSize)) return std::nullopt;
    const Bytes block{layout.file.data.substr(*dataOffset, *dataSize)};
    // VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO" in
    // UTF-16 with its zero, padding to four bytes, then the fixed information.
    constexpr std::string_view kKey = "VS_VERSION_INFO";
    for (size_t k = 0; k <= kKey.size(); ++k) {
        const auto unit = block.U16(6 + 2 * k);
        if (!unit || *unit != (k < kKey.size() ? static_cast<std::uint16_t>(kKey[k]) : 0)) return std::nullopt;
    }
    constexpr std::uint64_t kFixed = 40;
    const auto valueLength = block.U16(2);
    const auto signature = block.U32(kFixed), ms = block.U32(kFixed + 8), ls = block.U32(kFixed + 12);
    if (!valueLength || *valueLength < 52 || !signature || *signature != kFixedFileInfoSignature || !ms || !ls)
        return std::nullopt;
    return PeFileVersion{*ms, *ls};
}

}  // namespace

std::optional<PeImage> ReadPeImage(std::string_view bytes) {
    const Bytes file{bytes};
    const std::optional<std::uint64_t> header = PeCoffHeaderOffset(bytes);
    if (!header) return std::nullopt;
    const std::uint64_t coff = *header;
    PeImage image;
    image.machine = *file.U16(coff);
    const std::uint16_t sectionCount = *file.U16(coff + 2);
    const std::uint16_t optionalSize = *file.U16(coff + 16);
    image.isDll = (*file.U16(coff + 18) & kFileIsDll) != 0;
    const std::uint64_t optional = coff + 20;
    const auto magic = file.U16(optional);
    if (!magic || (*magic != 0x10B && *magic != 0x20B)) return std::nullopt;
    image.wide = *magic == 0x20B;
    const std::uint64_t directoryCountAt = optional + (image.wide ? 108 : 92);
    const auto directoryCount = file.U32(directoryCountAt);
    // SizeOfImage and SizeOfHeaders lie at the same offsets in both kinds.
    const auto imageSize = file.U32(optional + 56), headersSize = file.U32(optional + 60);
    if (!directoryCount || !imageSize || !headersSize || !file.Has(optional, optionalSize)) return std::nullopt;

    Layout layout{file, {}};
    const std::uint64_t sectionTable = optional + optionalSize;
    for (std::uint16_t k = 0; k < sectionCount; ++k) {
        const std::uint64_t at = sectionTable + 40ull * k;
        const auto virtualSize = file.U32(at + 8), virtualAddress = file.U32(at + 12);
        const auto rawSize = file.U32(at + 16), rawOffset = file.U32(at + 20);
        if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) return std::nullopt;
        const std::string_view name = bytes.substr(at, 8);
        layout.sections.push_back({*virtualAddress, *virtualSize, *rawSize, *rawOffset,
                                   std::string(name.substr(0, name.find('\0')))});
    }
    // The data directories that lie within the optional header: 0 exports, 1 imports, 2 resources.
    const auto directoryRva = [&](std::uint32_t index) -> std::uint32_t {
        const std::uint64_t at = directoryCountAt + 4 + 8ull * index;
        if (index >= *directoryCount || at + 8 > optional + optionalSize) return 0;
        return file.U32(at).value_or(0);
    };
    if (const std::uint32_t exports = directoryRva(0)) image.exportNames = ReadExportNames(layout, exports);
    if (const std::uint32_t imports = directoryRva(1)) image.importedDlls = ReadImportedDlls(layout, imports);
    image.loaderRefusal = LoaderRefusal(layout, *headersSize, *imageSize);
    if (const std::uint32_t resources = directoryRva(2)) image.fileVersion = ReadFileVersion(layout, resources);
    return image;
}

bool ExportsName(const PeImage& image, std::string_view name) {
    return std::find(image.exportNames.begin(), image.exportNames.end(), name) != image.exportNames.end();
}
