// Version-2 ZAM: the image table with references and patches, the frame lists,
// and the state that lives from ZamV2Prepare to the next file.
//
// Positions are byte offsets into the file image; every read is bounded by
// the file's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zam/zam_bitstream.h"

constexpr int ZamV2MaxFrames = 20;
constexpr int ZamV2MaxImages = 50;
constexpr int ZamV2MaxPlacements = 50;
constexpr int ZamV2MaxBlocks = 16;  // each way: the planes hold 128 x 128 pixels
constexpr int ZamV2MaxChain = 50;
constexpr std::uint32_t ZamV2CacheLimit = 65536;

// How an image covers lower layers.
constexpr std::int32_t ZamV2CoverOutline = -1;
constexpr std::int32_t ZamV2CoverRectangle = -2;

struct ZamV2Image {
    std::uint8_t keep;
    std::uint8_t isReference;
    std::uint8_t refNumber;  // 1-based; 0 for a definition
    std::uint8_t hasPatches;
    std::uint8_t blocksWide;
    std::uint8_t blocksHigh;
    std::int32_t cover;
    std::size_t dataPos;  // definition: its length field; reference with patches: first patch
    std::uint16_t patchCount;
    std::uint8_t sourceIndex;
    std::uint32_t cacheOffset;
    std::uint8_t cached;
};

struct ZamV2Placement {
    std::uint8_t image;  // 1-based
    std::uint8_t layer;
    int x;
    int y;
    std::uint8_t flipHorizontal;
    std::uint8_t flipVertical;
    std::uint8_t rotate;
    std::uint8_t extra1;  // stored, not drawn
    std::uint8_t extra2;
};

struct ZamV2FrameList {
    std::uint8_t invertFrame;
    int background;  // -1 when the list has none
    int placementCount;
    ZamV2Placement placements[ZamV2MaxPlacements];
};

// What ZamV2Prepare found, and the buffers lent by the front end.
struct ZamV2State {
    std::size_t frameStarts[ZamV2MaxFrames];
    std::uint32_t cacheFill;
    std::uint8_t* cache;  // work buffer 1
    std::size_t cacheSize;
    std::uint8_t* work;  // work buffer 2: one image or patch at a time
    std::size_t workSize;
};

struct ZamDecoderState;

// Every failing call below leaves its cause in zam.error.

// Lends the image cache (work buffer 1) and the decode buffer (work buffer 2).
void ZamV2UseWorkBuffers(ZamDecoderState& zam, std::uint8_t* cache, std::size_t cacheSize,
                         std::uint8_t* work, std::size_t workSize);

// Empties the cache, reads the header, the whole image table and every frame
// list, and checks what they show. 1 success, 0 failure.
int ZamV2Prepare(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize);

// Reads one frame list at the reader's position; false when it is cut short,
// announces more than 50 placements or places an image the table lacks.
bool ZamV2ReadFrameList(ZamDecoderState& zam, ZamBitReader& reader, ZamV2FrameList& list);

// True when every placement names an entry of the image table.
bool ZamV2CheckPlacements(ZamDecoderState& zam, const ZamV2FrameList& list);

// Renders a frame list of the prepared file into out, which holds the whole
// frame. False when an image cannot be rebuilt; out may then be partly drawn.
bool ZamV2RenderFrame(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize,
                      const ZamV2FrameList& list, std::uint8_t* out);

// Renders frame index of the prepared file into out (outSize bytes). 1 or 0.
int ZamV2DecodeFrame(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize,
                     std::uint8_t* out, std::size_t outSize, int index);
