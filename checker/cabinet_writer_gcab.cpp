#include <libgcab.h>

#include "cabinet_writer.h"

namespace {

template <typename T>
struct GObjectOwner {
    T* object = nullptr;
    ~GObjectOwner() {
        if (object) g_object_unref(object);
    }
};

std::string Why(const char* step, GError* error) {
    std::string why = std::string(step) + ": " + (error && error->message ? error->message : "no reason given");
    if (error) g_error_free(error);
    return why;
}

}  // namespace

std::string WriteCabinet(const std::vector<PackageEntry>& entries, const std::string& cabinetPath) {
    GObjectOwner<GCabCabinet> cabinet{gcab_cabinet_new()};
    GObjectOwner<GCabFolder> folder{gcab_folder_new(GCAB_COMPRESSION_MSZIP)};
    GError* error = nullptr;
    for (const PackageEntry& entry : entries) {
        GObjectOwner<GFile> source{g_file_new_for_path(entry.path.c_str())};
        GObjectOwner<GCabFile> file{gcab_file_new_with_file(entry.name.c_str(), source.object)};
        if (!gcab_folder_add_file(folder.object, file.object, FALSE, nullptr, &error))
            return Why(entry.path.c_str(), error);
    }
    if (!gcab_cabinet_add_folder(cabinet.object, folder.object, &error)) return Why("cabinet", error);
    GObjectOwner<GFile> target{g_file_new_for_path(cabinetPath.c_str())};
    GObjectOwner<GFileOutputStream> stream{
        g_file_replace(target.object, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &error)};
    if (!stream.object) return Why(cabinetPath.c_str(), error);
    if (!gcab_cabinet_write_simple(cabinet.object, G_OUTPUT_STREAM(stream.object), nullptr, nullptr, nullptr, &error))
        return Why(cabinetPath.c_str(), error);
    if (!g_output_stream_close(G_OUTPUT_STREAM(stream.object), nullptr, &error)) return Why(cabinetPath.c_str(), error);
    return {};
}
