// Streams that take long: to open, or to convert.
#pragma once

#include "tav_writer.h"

namespace zamtest {

inline constexpr int kSlowStreamSize = 256;  // width and height

// A valid "TAV" stream that takes seconds to open: every frame is as many
// filled ellipses of radius 255 with pens 255 wide as a frame chunk holds,
// the heaviest drawing of the decoder's commands. frames 1..128 frames of
// 256 x 256 pixels at 8 bits with a palette of the stream's own, 100 ms each;
// each frame differs from the one before.
TavBytes TavWideEllipseStream(int frames);

// Quick to open but slow to convert at a large zoom: frames of 256 x 256
// pixels of noise (one object of random pixels, four times, turned and
// shifted a little more each frame), 8 bits, 100 ms each.
TavBytes TavNoiseStream(int frames);

}  // namespace zamtest
