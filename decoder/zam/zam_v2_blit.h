// Two-bit layer masks and the two frame blits of version 2, from blitPlane
// into a frame whose rows are frameWidth / 4 bytes.
#pragma once

#include <cstdint>

#include "zam/zam_planes.h"

// Outline mask of the w x h image in blitPlane, built into decodePlane (which
// the caller clears): a pixel is inside when it lies between non-zero pixels
// both along its row and along its column; a column without one has no mask.
void ZamBuildMask2(ZamPlanes& planes, int h, int w);

// Frame pixel (x + q, y + r) takes blitPlane pixel (q, r) for every pixel of the clip.
void ZamBlitReplace(const ZamPlanes& planes, const ZamClip& clip, int frameWidth, int x, int y,
                    std::uint8_t* out);

// The same through the mask in decodePlane, bit by bit:
// frame = (frame AND NOT mask) OR (image AND mask).
void ZamBlitMaskedCopy(const ZamPlanes& planes, const ZamClip& clip, int frameWidth, int x, int y,
                       std::uint8_t* out);
