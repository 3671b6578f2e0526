// Version-1 ZAM frames: an image table of 8 x 8 blocks, frame lists, and the
// composition of one frame into a one-bit frame buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zam/zam_bitstream.h"

constexpr int ZamV1MaxImages = 20;
constexpr int ZamV1MaxBlocks = 128;

struct ZamV1Image {
    std::uint8_t blocksWide;
    std::uint8_t blocksHigh;
    std::uint16_t blockCount;
    std::uint8_t blockModes[16];  // bit per block, MSB of byte 0 first; 1 = run-coded
    std::size_t dataPos;          // bit position of this entry's own data
    std::uint8_t baseIndex;       // the definition this entry derives from
    std::uint8_t hasUpdate;
};

struct ZamPlacement {
    std::uint8_t layer;
    int x;
    int y;
    std::uint8_t flipVertical;
    std::uint8_t flipHorizontal;
    std::uint8_t rotate;
    std::uint8_t extra;
};

struct ZamV1FrameList {
    std::uint8_t invertFrame;
    std::uint8_t present[ZamV1MaxImages];
    ZamPlacement placements[ZamV1MaxImages];
};

struct ZamDecoderState;

// Every failing call below leaves its cause in zam.error (or error).

// Composes frame frameIndex into out (outSize bytes). Returns frameCount on
// success (another index composes nothing), 0 on any failure.
int ZamV1DecodeFrame(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize,
                     std::uint8_t* out, std::size_t outSize, int frameIndex);

// Decodes one 8 x 8 block (raw or run-coded) into its eight pixel rows;
// with rows null the block is only read past.
bool ZamV1DecodeBlock(DecodeError& error, ZamBitReader& reader, bool runCoded,
                      std::uint8_t rows[8]);

// apply false: skips the entry's blocks from its own dataPos. apply true:
// decodes its base's blocks into decodePlane. The reader ends after the blocks.
bool ZamV1DecodeBlocks(ZamDecoderState& zam, ZamBitReader& reader, int image, bool apply);

// apply false: skips the update data at the entry's own dataPos. apply true:
// writes the update blocks stored at entry k's dataPos into decodePlane,
// placed by the image's width in blocks.
bool ZamV1ApplyUpdate(ZamDecoderState& zam, ZamBitReader& reader, int image, bool apply, int k);

// Composes one frame from the parsed table and frame list.
bool ZamV1RenderFrame(ZamDecoderState& zam, ZamBitReader& reader, std::uint8_t* out);
