/*
 * Sorts a file by its signature, testing the size before it reads a byte, and turns the result
 * into a name or a number.
 */
#include "stream_format.h"

#include <cstring>

StreamFormat DetectStreamFormat(const std::uint8_t* file, std::size_t fileSize)
{
    // Needs three bytes only, so it comes before the four-byte minimum.
    if (fileSize >= 3 && std::memcmp(file, "TAV", 3) == 0)
        return StreamFormat::Tav;
    if (fileSize < 4 || std::memcmp(file, "ZAM", 3) != 0)
        return StreamFormat::Unknown;
    // The low three bits drop out: 0x0A gives 1, 0xE8 gives 29. 21 to 28 and 31 are refused.
    int version = file[3] >> 3;
    if (version >= 1 && version <= 20)
        return StreamFormat::ZamV1;
    if (version == 0 || version == 29 || version == 30)
        return StreamFormat::ZamV2;
    return StreamFormat::Unknown;
}

const char* StreamFormatName(StreamFormat format)
{
    switch (format) {
    case StreamFormat::ZamV1: return "zam1";
    case StreamFormat::ZamV2: return "zam2";
    case StreamFormat::Tav: return "tav";
    case StreamFormat::Unknown: break;
    }
    return "";
}

int StreamFormatKind(StreamFormat format)
{
    switch (format) {
    case StreamFormat::ZamV1: return 1;
    case StreamFormat::ZamV2: return 2;
    case StreamFormat::Tav: return 8;
    case StreamFormat::Unknown: break;
    }
    return 0;
}
