// Quarter turn and mirrors of a two-bit image, from decodePlane into blitPlane.
#pragma once

#include <array>
#include <cstdint>

#include "zam/zam_planes.h"

// Reverses the order of the four pixels of a byte: p0 p1 p2 p3 -> p3 p2 p1 p0.
constexpr std::array<std::uint8_t, 256> ZamPixelReversalBuild() {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<std::uint8_t>((b & 3) << 6 | (b >> 2 & 3) << 4 | (b >> 4 & 3) << 2 | b >> 6);
    return table;
}
inline constexpr std::array<std::uint8_t, 256> kZamPixelReversal = ZamPixelReversalBuild();

// A quarter turn anticlockwise of the w x h image in decodePlane: blitPlane
// pixel (y, w - 1 - x) takes pixel (x, y). w and h at most 128.
void ZamRotate2(ZamPlanes& planes, int w, int h);

// Mirrors over h rows and w / 4 byte-columns.
void ZamFlipVertical2(ZamPlanes& planes, int w, int h);
void ZamFlipHorizontal2(ZamPlanes& planes, int w, int h);
void ZamFlipBoth2(ZamPlanes& planes, int w, int h);
