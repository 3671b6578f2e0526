// What decoding version-2 data must give, written as plainly as possible:
// the image code decoded bit by bit with the coder's state in plain arrays,
// and frames composed pixel by pixel in 2-D grids from the description a file
// was written from. Independent of the encoder and of the library decoder, so
// that both can be checked against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zam_v2_writer.h"

namespace zamtest {

// One decoded bit plane (0/1 per pixel, row-major) and what reading it took.
struct V2PlaneDecoding {
    std::vector<std::uint8_t> bits{};
    int codeWords = 0;  // code words read
    int clearings = 0;  // times the 32-word limit cleared all runs
};

// Decodes one plane of width x height pixels starting at bit `bitPosition`
// of coded (most significant bit of a byte first) and advances bitPosition
// past the last bit consumed. Bits past the end of coded read as 0 (and
// bitPosition then ends beyond coded.size() * 8).
V2PlaneDecoding ZamV2ReferenceDecodeBitPlane(std::span<const std::uint8_t> coded, std::size_t& bitPosition,
                                             int width, int height);

struct V2ImageDecoding {
    V2Picture picture{};
    std::size_t bytesUsed = 0;  // up to the byte boundary after plane 1
    bool pastEnd = false;       // a bit past the end of the data was consumed
    int codeWords[2] = {0, 0};
};

// Decodes a coded picture of blocksWide x blocksHigh blocks that starts at
// coded[offset]: both planes, then the Gray codes.
V2ImageDecoding ZamV2ReferenceDecodeImage(std::span<const std::uint8_t> coded, int blocksWide, int blocksHigh,
                                          std::size_t offset = 0);

// A file's description read back from its bytes, so that any bytes (a
// sample, a mutated or truncated file) can be composed by the reference.
// Coded pixels are kept as bytes that run from where their code starts to
// the end of the file, since a decoder reads them regardless of the announced
// lengths; a code that runs past the end fails the frames that draw it.
// Patches are found by decoding the ones before them; where that is not
// possible (a patch outside its image, a patch past the end of the file) the
// list ends with a patch outside the image, so that drawing it fails there.
// nullopt when the header, the table or a frame list cannot be read: not a
// version-2 "ZAM" file, a field or an announced length past the end, no
// frames, a refNumber that names no earlier entry.
std::optional<V2File> ZamV2ReferenceParse(std::span<const std::uint8_t> bytes);

// What the decoder's preparation accepts:
//   - byte 3 selects version 2; 1..20 frames; bits per pixel 2; at most 50 entries;
//   - definitions of cover mode 0..2 and at most 16 x 16 blocks;
//   - references whose refNumber names an earlier entry;
//   - frame lists of at most 50 placements, each naming an entry 1..imageCount.
bool ZamV2ReferenceAccepted(const V2File& file);

// The pixels of every entry: a definition's own picture (all 0 when coding is
// not 1); a reference's root definition with the patches of every reference
// along the chain, root side first. nullopt for an entry that cannot be drawn:
// a patch on its chain is not a rectangle inside the image, or a code on it
// runs past the end of its bytes. Coded bytes given in place of a picture are
// decoded by ZamV2ReferenceDecodeImage; a decoder reads on into the bytes that
// follow them, so in a description they must hold their whole code (files read
// back by ZamV2ReferenceParse keep every code up to the end of the file).
// The file must be accepted.
std::vector<std::optional<V2Picture>> ZamV2ReferenceEntries(const V2File& file);

// A frame buffer: rows top first, widthBlocks * 2 bytes per row, four pixels a
// byte, first pixel in bits 7..6.
using V2FrameBytes = std::vector<std::uint8_t>;

// Every frame, decoded in order 0..frameCount-1 after one preparation (the
// image cache's 65,536-byte accounting depends on that order), each into a
// buffer the caller filled with callerFill. A frame is nullopt when it fails:
// it draws an entry that cannot be drawn, or keeping an image or patch brings
// the cache's fill offset to 65,536 or beyond. nullopt as a whole when the
// file is refused.
std::optional<std::vector<std::optional<V2FrameBytes>>> ZamV2ReferenceFrames(const V2File& file,
                                                                             std::uint8_t callerFill = 0);

// One frame right after a fresh preparation. Throws std::out_of_range for a
// frameIndex that is not a frame.
std::optional<V2FrameBytes> ZamV2ReferenceFrame(const V2File& file, int frameIndex, std::uint8_t callerFill = 0);

}  // namespace zamtest
