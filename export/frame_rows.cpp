/*
 * Stateless helpers on frames of one byte a pixel. ExportChangedRect works in source pixels; its
 * rectangle, scaled by the zoom, gives the rows and columns to request from ExportZoomRow, one row
 * a call. Callers provide output buffers large enough for each row.
 */
#include "frame_rows.h"

#include <algorithm>
#include <cstring>

namespace zamexport {

FrameRect ExportChangedRect(std::span<const std::uint8_t> previous,
                            std::span<const std::uint8_t> current, int width, int height)
{
    auto rowDiffers = [&](int y) {
        return std::memcmp(previous.data() + static_cast<std::size_t>(y) * width,
                           current.data() + static_cast<std::size_t>(y) * width, width) != 0;
    };
    int top = 0;
    while (top < height && !rowDiffers(top))
        ++top;
    // Equal frames leave here, so the upward scan below needs no bound: row top is known to
    // differ.
    if (top == height)
        return {};
    int bottom = height;
    while (!rowDiffers(bottom - 1))
        --bottom;
    // The edges start crossed and only widen; each row is searched just outside the span found so
    // far. With width 8 and differences at columns 3 and 5, left becomes 3 and right 6.
    int left = width, right = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* p = previous.data() + static_cast<std::size_t>(y) * width;
        const std::uint8_t* c = current.data() + static_cast<std::size_t>(y) * width;
        int x = 0;
        while (x < left && p[x] == c[x])
            ++x;
        left = std::min(left, x);
        x = width;
        while (x > right && p[x - 1] == c[x - 1])
            --x;
        right = std::max(right, x);
    }
    return {left, top, right, bottom};
}

void ExportZoomRow(const std::uint8_t* frame, int width, int zoom, int y, int left, int right,
                   std::uint8_t* out)
{
    const std::uint8_t* row = frame + static_cast<std::size_t>(y / zoom) * width;
    if (zoom == 1) {
        std::memcpy(out, row + left, static_cast<std::size_t>(right - left));
        return;
    }
    // At zoom 3, columns 4 to 6 read source pixels 1, 1, 2.
    for (int x = left; x < right; ++x)
        *out++ = row[x / zoom];
}

void ExportPackRow(const std::uint8_t* indices, int count, int bits, std::uint8_t* out)
{
    if (bits == 8) {
        std::memcpy(out, indices, static_cast<std::size_t>(count));
        return;
    }
    const int perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    // At 2 bits, indices 1, 2, 3 pack as 01 10 11 00, or 0x6C.
    for (int x = 0; x < count; x += perByte) {
        unsigned byte = 0;
        for (int i = 0; i < perByte; ++i) {
            const unsigned value = x + i < count ? indices[x + i] & mask : 0;
            byte |= value << (8 - bits * (i + 1));
        }
        *out++ = static_cast<std::uint8_t>(byte);
    }
}

}  // namespace zamexport
