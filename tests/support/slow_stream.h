// Streams that take long: to open, or to convert.
//
// A valid "TAV" stream that takes long to open: every frame is a drawing
// program of polylines with the widest pens, zigzagging over the whole
// picture, as much of them as a frame chunk holds. Frame k differs from
// frame k - 1 (its lines move and change colour), so that each frame is
// a picture of its own.
#pragma once

#include "tav_writer.h"

namespace zamtest {

inline constexpr int kSlowStreamSize = 256;  // width and height

// frames 1..128 frames of 256 x 256 pixels at 8 bits with a palette of the
// stream's own, each shown for delayMs; pens penWidth wide (1..255).
TavBytes TavThickPolylineStream(int frames, int penWidth = 255, int delayMs = 100);

// Quick to open but slow to convert at a large zoom: frames of 256 x 256
// pixels of noise (one object of random pixels, four times, turned and
// shifted a little more each frame), 8 bits, 100 ms each.
TavBytes TavNoiseStream(int frames);

}  // namespace zamtest
