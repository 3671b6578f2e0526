// What a decoded version-1 frame must be, computed pixel by pixel from the
// description a file was written from (never from the bytes), so that decoder
// tests can compare the frame buffer against it byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zam_v1_writer.h"

namespace zamtest {

// The pixels of every image-table entry: a definition's own picture; a
// reference repeats the entry before it with its own updates applied, so
// updates add up along the references that follow a definition.
// nullopt when the decoder must refuse the file:
//   - no frames or more than 20, widthBlocks or heightBlocks 0, more than 20 entries;
//   - entry 0 is a reference;
//   - a definition 0 blocks wide, 0 or more than 12 blocks high, or of more than 128 blocks;
//   - an update names a block not below the image's block count.
std::optional<std::vector<V1Picture>> ZamV1ReferenceEntries(const V1File& file);

// The frame buffer of frame frameIndex: heightBlocks * 8 rows, widthBlocks
// bytes each, leftmost pixel in bit 7. nullopt when the file is refused (see
// above). Throws std::out_of_range for a frameIndex that is not a frame.
std::optional<std::vector<std::uint8_t>> ZamV1ReferenceFrame(const V1File& file, int frameIndex);

}  // namespace zamtest
