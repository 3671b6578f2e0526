// The one pixel write of the depth-8 vector shapes: clipped to the frame.
#pragma once

#include <cstdint>

inline void TavPutPixel8(std::uint8_t* frameBuffer, int width, int height, long x, long y,
                         std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    frameBuffer[y * width + x] = colour;
}

// Columns from..to (either order) of row y, clipped.
inline void TavPutRow8(std::uint8_t* frameBuffer, int width, int height, long y, long from, long to,
                       std::uint8_t colour) {
    if (y < 0 || y >= height) return;
    if (from > to) {
        const long t = from;
        from = to;
        to = t;
    }
    if (from < 0) from = 0;
    if (to >= width) to = width - 1;
    for (long x = from; x <= to; ++x) frameBuffer[y * width + x] = colour;
}
