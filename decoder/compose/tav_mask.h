// Silhouettes at depths 1 and 2: mask plane A receives the object as drawn,
// mask plane B the marks of the edges the frame or the private clip rectangle
// cut through it, the silhouette builder fills plane B from both, and the
// merge puts the result into the frame.
//
// Both planes have the frame's row layout at the stream depth (W x depth / 8
// bytes a row, H rows). They are read and merged as 32-bit words over
// TavMaskPlaneBytes; bytes past the picture count as 0.
#pragma once

#include <cstdint>

#include "compose/tav_placement.h"
#include "tav/tav_records.h"

// W x H x depth / 8 rounded up to a multiple of 4: the room one plane takes.
int TavMaskPlaneBytes(int width, int height, int depth);

// Marks the cut edges of the placed object in plane B: the left and right
// cut columns store a byte holding only the marked pixel, the top and bottom
// cut rows OR the marked pixel in. Only pixels whose inside test is 1 are
// marked; a cut edge outside the frame is taken at the frame's last column or
// row. pixels and depth are not consulted.
void TavMaskEdges1(const std::uint8_t* pixels, std::uint8_t* maskB, int width, int height,
                   const TavPlacement* placement, const TavObject* object, int depth,
                   const TavRect* clip, const TavRect* bounds);
void TavMaskEdges2(const std::uint8_t* pixels, std::uint8_t* maskB, int width, int height,
                   const TavPlacement* placement, const TavObject* object, int depth,
                   const TavRect* clip, const TavRect* bounds);

// The silhouette builder: a pass over the rows fills spans between the
// object's outer pixels (and the edge marks) into plane B, bridging gaps over
// the inside test; a pass over the columns trims them vertically.
void TavMaskFill1(const std::uint8_t* maskA, int height, int width, const TavRect* clip,
                  const TavRect* bounds, std::uint8_t* maskB, const TavPlacement* placement,
                  const TavObject* object);
void TavMaskFill2(const std::uint8_t* maskA, int height, int width, const TavRect* clip,
                  const TavRect* bounds, std::uint8_t* maskB, const TavPlacement* placement,
                  const TavObject* object);

using TavMaskFillRoutine = void (*)(const std::uint8_t* maskA, int height, int width,
                                    const TavRect* clip, const TavRect* bounds,
                                    std::uint8_t* maskB, const TavPlacement* placement,
                                    const TavObject* object);

// The two planes of a frame at the stream depth, and the mask-fill routine
// chosen with the blit routines by that depth (null at depths 4 and 8).
struct TavMaskPlanes {
    const std::uint8_t* maskA;
    std::uint8_t* maskB;
    int depth;
    TavMaskFillRoutine fill;
};

// Merges the planes into the frame. Silhouette mode: runs the fill routine,
// then every 32-bit word where plane B is non-zero becomes (frame AND NOT B)
// OR A. Overlay mode: the frame is ORed with plane A. Other modes: nothing.
// Touches only the picture's W x H x depth / 8 bytes of the frame. Returns 0.
int TavMaskCombine(const TavMaskPlanes& planes, std::uint8_t* frameBuffer, int width, int height,
                   const TavPlacement* placement, const TavObject* object, const TavRect* clip,
                   const TavRect* bounds);
