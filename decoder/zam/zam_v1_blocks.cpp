// Block data of version-1 images: raw or run-coded pixels in zig-zag order.
#include <array>
#include <cstdint>

#include "zam/zam_runcodes.h"
#include "zam/zam_state.h"
#include "zam/zam_v1.h"

namespace {

// Index of the decoded pixel shown at row r, column q: row * 8 + q.
constexpr std::uint8_t kZigZag[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
    3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
    10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
    21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63,
};

// For each byte of the decoded pixels (pixels 8c..8c+7, first in bit 7), the
// same pixels in row order: row r in bits 63 - 8r down to 56 - 8r.
using ZamZigZagSpread = std::array<std::array<std::uint64_t, 256>, 8>;

constexpr ZamZigZagSpread ZamZigZagBuild() {
    std::uint8_t position[64] = {};
    for (int p = 0; p < 64; ++p) position[kZigZag[p]] = static_cast<std::uint8_t>(p);
    ZamZigZagSpread spread{};
    for (int c = 0; c < 8; ++c)
        for (int v = 0; v < 256; ++v)
            for (int j = 0; j < 8; ++j)
                if (v & (0x80 >> j)) spread[c][v] |= std::uint64_t{1} << (63 - position[c * 8 + j]);
    return spread;
}

constexpr ZamZigZagSpread kZigZagSpread = ZamZigZagBuild();

// Pixels in decoded order: pixel i is bit 63 - i.
bool ZamV1ReadRaw(DecodeError& error, ZamBitReader& reader, std::uint64_t& pixels) {
    pixels = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t part = 0;
        if (!ZamBitsTake(error, reader, 16, part)) return false;
        pixels = (pixels << 16) | part;
    }
    return true;
}

// A word no code starts, the white zero-run word and runs past the 64th pixel
// are all faults of the run codes.
bool ZamV1ReadRuns(DecodeError& error, ZamBitReader& reader, std::uint64_t& pixels) {
    std::uint32_t colour = 0;
    if (!ZamBitsTake(error, reader, 1, colour)) return false;
    pixels = 0;
    int count = 0;
    while (count < 64) {
        int run = 0, length = 0;
        if (!ZamRunLookup(ZamBitsPeek(reader, 12), static_cast<int>(colour), run, length)) {
            // Near the end the look-ahead sees zeros: the word may just be cut.
            const bool cut = reader.bitPos + 12 > reader.fileSize * 8;
            return DecodeRaise(error, cut ? ZAM_ERROR_TRUNCATED : ZAM_ERROR_RUN_CODE,
                               ZamBitsByte(reader));
        }
        if (count + run > 64) return DecodeRaise(error, ZAM_ERROR_RUN_CODE, ZamBitsByte(reader));
        if (colour == ZamColourBlack) {
            const std::uint64_t ones = run == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << run) - 1;
            pixels |= ones << (64 - count - run);
        }
        if (!ZamBitsPass(error, reader, length)) return false;
        count += run;
        colour ^= 1;
    }
    return true;
}

void ZamV1WriteBlock(ZamPlanes& planes, const std::uint8_t rows[8], int blocksWide, int block) {
    std::uint8_t* column = planes.decodePlane + (block % blocksWide) * ZamPlaneRows + (block / blocksWide) * 8;
    for (int k = 0; k < 8; ++k) column[k] = rows[k];
}

bool ZamV1BlockIsRunCoded(const ZamV1Image& image, int block) {
    return (image.blockModes[block >> 3] >> (7 - (block & 7))) & 1;
}

}  // namespace

bool ZamV1DecodeBlock(DecodeError& error, ZamBitReader& reader, bool runCoded,
                      std::uint8_t rows[8]) {
    std::uint64_t pixels = 0;
    if (!(runCoded ? ZamV1ReadRuns(error, reader, pixels) : ZamV1ReadRaw(error, reader, pixels)))
        return false;
    if (rows == nullptr) return true;
    std::uint64_t ordered = 0;
    for (int c = 0; c < 8; ++c) ordered |= kZigZagSpread[c][(pixels >> (56 - 8 * c)) & 0xFF];
    for (int r = 0; r < 8; ++r) rows[r] = static_cast<std::uint8_t>(ordered >> (56 - 8 * r));
    return true;
}

bool ZamV1DecodeBlocks(ZamDecoderState& zam, ZamBitReader& reader, int image, bool apply) {
    const ZamV1Image& entry = zam.v1Images[image];
    reader.bitPos = apply ? zam.v1Images[entry.baseIndex].dataPos : entry.dataPos;
    std::uint8_t rows[8];
    for (int b = 0; b < entry.blockCount; ++b) {
        if (!ZamV1DecodeBlock(zam.error, reader, ZamV1BlockIsRunCoded(entry, b),
                              apply ? rows : nullptr))
            return false;
        if (apply) ZamV1WriteBlock(zam.planes, rows, entry.blocksWide, b);
    }
    return true;
}

bool ZamV1ApplyUpdate(ZamDecoderState& zam, ZamBitReader& reader, int image, bool apply, int k) {
    const ZamV1Image& entry = zam.v1Images[image];
    reader.bitPos = zam.v1Images[apply ? k : image].dataPos;
    const int bits = zam.header.updateNumberBits;
    const std::uint32_t endMark = (1u << bits) - 1u;
    std::uint8_t rows[8];
    for (;;) {
        const long long at = ZamBitsByte(reader);
        std::uint32_t number = 0;
        if (!ZamBitsTake(zam.error, reader, bits, number)) return false;
        if (number == endMark) return true;
        // A block number outside the image would write outside it.
        if (number >= entry.blockCount) return DecodeRaise(zam.error, ZAM_ERROR_BLOCK, at);
        std::uint32_t mode = 0;
        if (!ZamBitsTake(zam.error, reader, 1, mode)) return false;
        if (!ZamV1DecodeBlock(zam.error, reader, mode == 1, apply ? rows : nullptr)) return false;
        if (apply) ZamV1WriteBlock(zam.planes, rows, entry.blocksWide, static_cast<int>(number));
    }
}
