// What frames and objects write: pictures, the table of output formats, and
// the one loop that makes the output folder and writes into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "palette.h"

// One picture to write, as the viewer would show it and as it was decoded.
struct ZamtoolPicture {
    std::string stem;                       // "frame-000", "object-004"
    int width = 0;
    int height = 0;
    int bitDepth = 0;                       // the image's: 1, 4 or 8 (4 for four greys)
    std::vector<std::uint8_t> indices;      // width x height, one palette index a pixel
    std::span<const PaletteEntry> palette;  // the colours the picture uses
    std::vector<std::uint8_t> decoded;      // the decoder's own bytes
    int transparent = -1;                   // an index shown transparent (an object's key colour)
};

struct ZamtoolOutputFormat {
    const char* name;       // as the command line names it
    const char* extension;  // of each file written
    // False, with why set, when the file cannot be written.
    bool (*write)(const std::filesystem::path& path, const ZamtoolPicture& picture, std::string& why);
};

// The format of that name, or null.
const ZamtoolOutputFormat* ZamtoolFindOutputFormat(std::string_view name);

// Makes folder (and its parents) and writes every picture into it as
// STEM.EXTENSION, each under a temporary name renamed once complete. On the
// first failure prints one line ("zamtool: PATH: WHY") and returns false.
bool ZamtoolWritePictures(const std::string& folder, const ZamtoolOutputFormat& format,
                          const std::vector<ZamtoolPicture>& pictures, bool force);

// STEM.EXTENSION of the first and last pictures, for the summary line.
std::string ZamtoolPictureName(const ZamtoolPicture& picture, const ZamtoolOutputFormat& format);
