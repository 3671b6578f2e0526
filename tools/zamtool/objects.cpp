#include "objects.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "dib_image.h"
#include "frame_convert.h"
#include "frontend/decode.h"
#include "open_file.h"
#include "palette.h"
#include "png_writer.h"
#include "raw_writer.h"
#include "zam_doc.h"

namespace {

struct ObjectImage {
    int index;
    int width;
    int height;
    std::vector<std::uint8_t> bytes;  // width x height x depth / 8, as decoded
};

std::string ObjectName(int index, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "object-%03d.%s", index, extension);
    return name;
}

bool ObjectReadFile(const std::string& file, std::vector<std::uint8_t>& bytes)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Scans the stream as the document does (zeroed buffers of the document's
// sizes) and copies out every decoded object. False with why set on failure.
bool ObjectScan(const std::vector<std::uint8_t>& file, std::vector<ObjectImage>& objects,
                int& depth, ColourTable& palette, std::string& why)
{
    int frameCount = 0, width = 0, height = 0, variableDelay = 0, playOnce = 0;
    std::vector<int> delays(CZAMMultiViewDoc::kDelayListSize);
    if (DecodeReadHeader(file.data(), file.size(), &frameCount, &width, &height, &variableDelay,
                         delays.data(), static_cast<int>(delays.size()), &depth, &playOnce) != 1) {
        why = "ZAM Decoding fail!";
        return false;
    }
    if (file.size() < 3 || file[0] != 'T' || file[1] != 'A' || file[2] != 'V') {
        why = "not a TAV stream: it has no objects";
        return false;
    }
    std::vector<std::uint8_t> work1(CZAMMultiViewDoc::kWorkBuffer1Size);
    std::vector<std::uint8_t> work2(CZAMMultiViewDoc::kWorkBuffer2Size);
    DecodeInit(work1.data(), static_cast<int>(work1.size()), work2.data(),
               static_cast<int>(work2.size()), width ? width : 256, height ? height : 256);
    int prepared = 0;
    for (long calls = 0; prepared == 0 && calls < CZAMMultiViewDoc::kPrepareCallLimit; ++calls)
        prepared = DecodePrepare(file.data(), file.size());
    if (prepared <= 0) {
        why = "ZAM Decoding ERROR";
        return false;
    }
    int paletteKind = 0;
    const std::uint8_t* streamPalette = DecodeGetPalette(&paletteKind);
    SetDefaultPalette(palette, depth, ProgramDirectory());
    if (paletteKind == DecodePaletteStream && streamPalette)
        ApplyStreamPalette(palette, streamPalette);

    for (int index = 0; index < 128; ++index) {
        DecodeObject object{};
        if (DecodeGetObject(index, &object) != 1 || !object.decoded)
            continue;
        objects.push_back(ObjectImage{index, object.width, object.height,
                                      std::vector<std::uint8_t>(object.pixels,
                                                                object.pixels + object.size)});
    }
    return true;
}

// The object as the viewer shows a frame of the same depth: a 2-bit picture
// becomes a 4-bit image of which 4 colours are used.
bool ObjectWritePng(const std::filesystem::path& path, const ObjectImage& object, int depth,
                    const ColourTable& palette, std::string& why)
{
    CDibImage image;
    const int bitCount = depth == 2 ? 4 : depth;
    if (!image.Create(object.width, object.height, bitCount)) {
        why = "no memory for the image";
        return false;
    }
    image.SetPalette(palette.data(), depth == 2 ? 4 : 1 << depth);
    ConvertFrameRows(object.bytes.data(), object.width, object.height, depth, image.GetBits(),
                     image.GetRowBytes());
    return ZamtoolWriteIndexedPng(path, image, why);
}

}  // namespace

int ZamtoolExportObjects(const std::string& file, const std::string& outputDirectory, bool raw)
{
    std::vector<std::uint8_t> bytes;
    if (!ObjectReadFile(file, bytes)) {
        ZamtoolReportFailure(file, "File open error!");
        return 1;
    }
    std::vector<ObjectImage> objects;
    int depth = 0;
    ColourTable palette{};
    std::string why;
    // Nothing is written unless the whole scan succeeds.
    if (!ObjectScan(bytes, objects, depth, palette, why)) {
        ZamtoolReportFailure(file, why);
        return 1;
    }

    const std::filesystem::path directory(outputDirectory);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory)) {
        ZamtoolReportFailure(outputDirectory, error ? error.message() : "not a directory");
        return 1;
    }
    for (const ObjectImage& object : objects) {
        const std::filesystem::path path = directory / ObjectName(object.index, raw ? "raw" : "png");
        const bool written = raw ? ZamtoolWriteRaw(path, object.bytes, why)
                                 : ObjectWritePng(path, object, depth, palette, why);
        if (!written) {
            ZamtoolReportFailure(path.string(), why);
            return 1;
        }
    }
    const int count = static_cast<int>(objects.size());
    std::printf("%s: %d object%s written to %s\n", file.c_str(), count, count == 1 ? "" : "s",
                directory.string().c_str());
    return 0;
}
