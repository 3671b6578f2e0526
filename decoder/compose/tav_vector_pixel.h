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

// The pixels of the one-pixel line from (x0, y0) to (x1, y1), Bresenham
// stepping with its tie-breaks, handed to pixel(x, y) in order.
template <class Pixel>
void TavLinePixels(int x0, int y0, int x1, int y1, Pixel&& pixel) {
    const int b = x0 > x1 ? x0 - x1 : x1 - x0, c = y0 > y1 ? y0 - y1 : y1 - y0;
    if (b < c) {
        if (y0 > y1) {
            int t = x0;
            x0 = x1;
            x1 = t;
            t = y0;
            y0 = y1;
            y1 = t;
        }
        const int sx = (x1 > x0) - (x1 < x0);
        int x = x0, error = 2 * b - c;
        pixel(x, y0);
        for (int y = y0 + 1; y <= y1; ++y) {
            if (error >= 0) {
                x += sx;
                error += 2 * b - 2 * c;
            } else {
                error += 2 * b;
            }
            pixel(x, y);
        }
    } else {
        if (x0 > x1) {
            int t = x0;
            x0 = x1;
            x1 = t;
            t = y0;
            y0 = y1;
            y1 = t;
        }
        const int sy = (y1 > y0) - (y1 < y0);
        int y = y0, error = 2 * c - b;
        pixel(x0, y);
        for (int x = x0 + 1; x <= x1; ++x) {
            if (error >= 0) {
                y += sy;
                error += 2 * c - 2 * b;
            } else {
                error += 2 * c;
            }
            pixel(x, y);
        }
    }
}
