// The two work planes of the ZAM decoders: 32 byte-columns of 128 rows,
// 256 x 128 pixels at one bit per pixel (version 2 packs two bits per pixel).
// Pixel (x, y) is bit 7 - (x mod 8) of byte (x div 8) * 128 + y.
#pragma once

#include <cstdint>

constexpr int ZamPlaneRows = 128;
constexpr int ZamPlaneColumns = 256;  // pixels at one bit per pixel
constexpr int ZamPlaneBytes = 4096;

// An image is rebuilt in decodePlane, turned and mirrored into blitPlane and
// drawn from there; decodePlane then holds the layer mask.
struct ZamPlanes {
    std::uint8_t decodePlane[ZamPlaneBytes];
    std::uint8_t blitPlane[ZamPlaneBytes];
};

void ZamPlaneClear(std::uint8_t* plane);

inline bool ZamPlaneGet(const std::uint8_t* plane, int x, int y) {
    return (plane[(x >> 3) * ZamPlaneRows + y] >> (7 - (x & 7))) & 1;
}

inline void ZamPlaneSet(std::uint8_t* plane, int x, int y) {
    plane[(x >> 3) * ZamPlaneRows + y] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

inline void ZamPlaneReset(std::uint8_t* plane, int x, int y) {
    plane[(x >> 3) * ZamPlaneRows + y] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
}

// The part of a placed image that lies inside the frame: source rows
// rowBegin..rowEnd-1 and columns columnBegin..columnEnd-1, drawn at (x, y).
struct ZamClip {
    int rowBegin, rowEnd, columnBegin, columnEnd;
};

// Clips a w x h image at (x, y) against a frameWidth x frameHeight frame.
ZamClip ZamClipImage(int w, int h, int x, int y, int frameWidth, int frameHeight);

// Mask of the w x h image in blitPlane, built into decodePlane: every pixel
// between set pixels both along its row and along its column.
void ZamBuildMask(ZamPlanes& planes, int h, int w);

// One-bit frame blits from blitPlane; out rows are frameWidth / 8 bytes.
void ZamBlitOr(const ZamPlanes& planes, const ZamClip& clip, int frameWidth, int x, int y,
               std::uint8_t* out);
// Where the mask in decodePlane is set the frame takes the image pixel;
// elsewhere a set image pixel is ORed in.
void ZamBlitMasked(const ZamPlanes& planes, const ZamClip& clip, int frameWidth, int x, int y,
                   std::uint8_t* out);
