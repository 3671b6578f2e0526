// The header fields of a PNG file as stored: what a picture's depth and
// palette really are, whatever a decoder makes of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace exporttest {

struct PngHeader {
    int bitDepth = 0;
    int colourType = -1;
    int paletteEntries = 0;
    bool animated = false;  // an acTL chunk
};

inline PngHeader ReadPngHeader(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    PngHeader header;
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]);
    };
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint32_t length = u32(at);
        const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                               bytes.begin() + static_cast<std::ptrdiff_t>(at) + 8);
        if (type == "IHDR") {
            header.bitDepth = bytes[at + 16];
            header.colourType = bytes[at + 17];
        } else if (type == "PLTE") {
            header.paletteEntries = static_cast<int>(length / 3);
        } else if (type == "acTL") {
            header.animated = true;
        }
        at += 12 + length;
    }
    return header;
}

}  // namespace exporttest
