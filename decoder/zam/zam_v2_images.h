// Rebuilding version-2 images in decodePlane (two bits per pixel): decoding a
// definition or a reference's patches, or restoring them from the image cache
// in work buffer 1.
//
// The cache holds, from offset 0 up, a kept definition as its decoded image
// (16 bytes per block) and a kept reference's patches as a, b and then
// 16 x (b - a + 1) bytes led by the patch's decoded image.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZamDecoderState;

// Every failing call below leaves its cause in zam.error.

// Decodes definition `image` (0-based) into decodePlane and, when it is kept,
// into the cache. False when its data is cut short or the cache would reach
// its limit. With a coding other than 1 the plane is left as it is.
bool ZamV2DecodeImage(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize,
                      int image);

// Decodes the patches of reference `image` over decodePlane and, when it is
// kept, into the cache. False on a patch that is no rectangle inside the
// image, on data cut short, or when the cache would reach its limit.
bool ZamV2ApplyPatches(ZamDecoderState& zam, const std::uint8_t* file, std::size_t fileSize,
                       int image);

// The same results taken from the cache.
bool ZamV2RestoreImage(ZamDecoderState& zam, std::uint32_t cacheOffset, int blocksWide,
                       int blocksHigh);
bool ZamV2RestorePatches(ZamDecoderState& zam, std::uint32_t cacheOffset, int patchCount,
                         int blocksWide, int blocksHigh);

// A patch from block a to block b of a blocksWide x blocksHigh grid, checked
// to be a rectangle inside it: blocks across and down, top-left block.
struct ZamV2PatchRect {
    int column, row, blocksAcross, blocksDown;
};
bool ZamV2PatchRectOf(int a, int b, int blocksWide, int blocksHigh, ZamV2PatchRect& rect);
