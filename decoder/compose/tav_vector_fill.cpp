// The covering fills: one side of a line (depth 8) and outside a rectangle
// (every depth).
#include <cstring>

#include "compose/tav_vector.h"

namespace {

// The colour spread over a byte of pixels at the depth.
std::uint8_t TavOutsideFillByte(std::uint8_t colour, int depth) {
    switch (depth) {
        case 1: return colour == 0 ? 0x00 : 0xFF;
        case 2: {
            static constexpr std::uint8_t kSpread[4] = {0x00, 0x55, 0xAA, 0xFF};
            return colour < 4 ? kSpread[colour] : colour;
        }
        case 4: return static_cast<std::uint8_t>(colour * 17);
        default: return colour;
    }
}

// Floor and ceiling of n / d for d > 0.
inline long long TavFloorDiv(long long n, long long d) {
    const long long q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
inline long long TavCeilDiv(long long n, long long d) { return -TavFloorDiv(-n, d); }

inline void TavClampEdge(int& v, int last) {
    if (v < 0) v = 0;
    if (v > last) v = last;
}

}  // namespace

int TavFillHalfPlane(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1,
                     int y1, std::uint8_t colour) {
    // Pixel (X, Y) is painted when ay (X - x0) > ax (Y - y0): in each row one
    // span that reaches the left or the right edge of the frame.
    const long long ax = x1 - x0, ay = y1 - y0;
    for (int y = 0; y < height; ++y) {
        const long long r = ax * (y - y0);
        long long from, to;
        if (ay > 0) {
            from = x0 + TavFloorDiv(r, ay) + 1;
            to = width - 1;
        } else if (ay < 0) {
            from = 0;
            to = x0 + TavCeilDiv(-r, -ay) - 1;
        } else {
            if (r >= 0) continue;
            from = 0;
            to = width - 1;
        }
        if (from < 0) from = 0;
        if (to > width - 1) to = width - 1;
        if (from <= to)
            std::memset(frameBuffer + static_cast<long>(y) * width + from, colour,
                        static_cast<std::size_t>(to - from + 1));
    }
    return 0;
}

int TavFillOutsideRect(std::uint8_t* frameBuffer, int width, int height, const TavRect& rect,
                       std::uint8_t colour, int depth) {
    if ((depth != 1 && depth != 2 && depth != 4 && depth != 8) || width <= 0 || height <= 0)
        return 0;
    const std::uint8_t fill = TavOutsideFillByte(colour, depth);
    const long rowBytes = static_cast<long>(width) * depth / 8;
    if (rowBytes == 0) return 0;
    int left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
    if (left > right) {
        const int t = left;
        left = right;
        right = t;
    }
    if (top > bottom) {
        const int t = top;
        top = bottom;
        bottom = t;
    }
    TavClampEdge(top, height - 1);
    TavClampEdge(bottom, height - 1);
    if (top == bottom) return 0;
    // Work in bit columns; at depth 8 a bit column is a byte's first bit.
    const int lastBit = static_cast<int>(rowBytes * 8 - 1);
    int lb, rb;
    if (depth == 8) {
        TavClampEdge(left, width - 1);
        TavClampEdge(right, width - 1);
        if (left == right) return 0;
        lb = left * 8;
        rb = right * 8 + 7;
    } else {
        const long long l = 1LL * depth * left, r = 1LL * depth * (right + 1) - 1;
        lb = l < 0 ? 0 : l > lastBit ? lastBit : static_cast<int>(l);
        rb = r < 0 ? 0 : r > lastBit ? lastBit : static_cast<int>(r);
        if (lb == rb) return 0;
    }

    std::memset(frameBuffer, fill, static_cast<std::size_t>(top * rowBytes));
    std::memset(frameBuffer + (bottom + 1) * rowBytes, fill,
                static_cast<std::size_t>((height - 1 - bottom) * rowBytes));
    const long lbByte = lb >> 3, rbByte = rb >> 3;
    const unsigned leftKeep = 0xFFu >> (lb & 7);         // lb and the bits right of it
    const unsigned rightTake = 0xFFu >> ((rb & 7) + 1);  // the bits right of rb
    const std::uint8_t rightBits = static_cast<std::uint8_t>(fill >> ((rb & 7) + 1));
    for (long y = top; y <= bottom; ++y) {
        std::uint8_t* row = frameBuffer + y * rowBytes;
        std::memset(row, fill, static_cast<std::size_t>(lbByte));
        row[lbByte] = static_cast<std::uint8_t>((row[lbByte] & leftKeep) | (fill & ~leftKeep));
        if (rb != lastBit)
            std::memset(row + rbByte + 1, fill, static_cast<std::size_t>(rowBytes - rbByte - 1));
        row[rbByte] = static_cast<std::uint8_t>((row[rbByte] & ~rightTake) | rightBits);
    }
    return 0;
}
