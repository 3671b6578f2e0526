#include "output.h"

#include <system_error>

#include "open_file.h"
#include "png_writer.h"
#include "raw_writer.h"

namespace {

bool ZamtoolWritePng(const std::filesystem::path& path, const ZamtoolPicture& picture, std::string& why)
{
    return ZamtoolWriteIndexedPng(path, picture.width, picture.height, picture.bitDepth,
                                  picture.palette, picture.indices, picture.transparent, why);
}

bool ZamtoolWriteDecoded(const std::filesystem::path& path, const ZamtoolPicture& picture,
                         std::string& why)
{
    return ZamtoolWriteRaw(path, picture.decoded, why);
}

constexpr ZamtoolOutputFormat kOutputFormats[] = {
    {"png", "png", ZamtoolWritePng},
    {"raw", "raw", ZamtoolWriteDecoded},
};

}  // namespace

const ZamtoolOutputFormat* ZamtoolFindOutputFormat(std::string_view name)
{
    for (const ZamtoolOutputFormat& format : kOutputFormats)
        if (name == format.name)
            return &format;
    return nullptr;
}

std::string ZamtoolPictureName(const ZamtoolPicture& picture, const ZamtoolOutputFormat& format)
{
    return picture.stem + "." + format.extension;
}

bool ZamtoolWritePictures(const std::string& folder, const ZamtoolOutputFormat& format,
                          const std::vector<ZamtoolPicture>& pictures)
{
    const std::filesystem::path directory(folder);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory)) {
        ZamtoolReportFailure(folder, error ? error.message() : "not a directory");
        return false;
    }
    for (const ZamtoolPicture& picture : pictures) {
        const std::filesystem::path path = directory / ZamtoolPictureName(picture, format);
        // A half-written file never takes the name of a finished one.
        std::filesystem::path partial = path;
        partial += ".part";
        std::string why;
        bool written = format.write(partial, picture, why);
        if (written) {
            std::filesystem::rename(partial, path, error);
            if (error) {
                written = false;
                why = error.message();
            }
        }
        if (!written) {
            std::filesystem::remove(partial, error);
            ZamtoolReportFailure(path.string(), why);
            return false;
        }
    }
    return true;
}
