// A decoded frame as the viewer shows it: one palette index a pixel.
#pragma once

#include <cstdint>

// frame holds rows top row first, without padding, leftmost pixel in the most
// significant bits, as the decoder writes them. indices receives width x
// height bytes, rows top row first, one index a pixel.
//
// The viewer's reading of the frame buffer: 2-bit rows are width / 4 bytes
// (rounded down) from byte r x (width / 4), and the last width mod 4 pixels
// of a row are 0; every other depth takes floor(bitsPerPixel x width / 8)
// bytes from byte floor(r x bitsPerPixel x width / 8), and pixels past them
// are 0. Objects of a "TAV" stream are read the same way.
void FrameToIndices(const std::uint8_t* frame, int width, int height, int bitsPerPixel,
                    std::uint8_t* indices);
