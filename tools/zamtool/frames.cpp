#include "frames.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "open_file.h"
#include "png_writer.h"
#include "raw_writer.h"
#include "zam_doc.h"

namespace {

std::string FramesName(int index, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.%s", index, extension);
    return name;
}

}  // namespace

int ZamtoolExportFrames(const std::string& file, const std::string& outputDirectory, bool raw)
{
    CZAMMultiViewDoc document;
    // The picture part of each frame buffer, kept until the whole open has
    // succeeded so that a failing file leaves no files behind.
    std::vector<std::vector<std::uint8_t>> rawFrames;
    if (raw) {
        document.SetFrameObserver([&](int, const std::uint8_t* frameBuffer, std::size_t size) {
            std::size_t picture = std::min(document.FramePictureBytes(), size);
            rawFrames.emplace_back(frameBuffer, frameBuffer + picture);
        });
    }
    if (!ZamtoolOpenFile(document, file))
        return 1;

    const std::filesystem::path directory(outputDirectory);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory)) {
        ZamtoolReportFailure(outputDirectory, error ? error.message() : "not a directory");
        return 1;
    }

    const int count = static_cast<int>(document.m_frames.size());
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path path = directory / FramesName(i, raw ? "raw" : "png");
        std::string why;
        bool written = raw ? ZamtoolWriteRaw(path, rawFrames[i], why)
                           : ZamtoolWriteIndexedPng(path, *document.m_frames[i], why);
        if (!written) {
            ZamtoolReportFailure(path.string(), why);
            return 1;
        }
    }

    if (count == 0)
        std::printf("%s: no frames\n", file.c_str());
    else
        std::printf("%s: %d frame%s written to %s (%s .. %s)\n", file.c_str(), count,
                    count == 1 ? "" : "s", directory.string().c_str(),
                    FramesName(0, raw ? "raw" : "png").c_str(),
                    FramesName(count - 1, raw ? "raw" : "png").c_str());
    return 0;
}
