// Which decoder a file needs, told from its first bytes exactly as the decoder
// front end tells it: "ZAM" and byte 3 shifted right by 3 in 1..20 is version 1,
// 0, 29 or 30 is version 2; "TAV" is a TAV stream; anything else is refused.
#pragma once

#include <cstddef>
#include <cstdint>

enum class StreamFormat { Unknown, ZamV1, ZamV2, Tav };

StreamFormat DetectStreamFormat(const std::uint8_t* file, std::size_t fileSize);

// "zam1", "zam2", "tav", or "" for an unknown format.
const char* StreamFormatName(StreamFormat format);

// The front end's kind byte for the format: 1, 2, 8, or 0 when unknown.
int StreamFormatKind(StreamFormat format);
