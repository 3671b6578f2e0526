/*
 * Flips a top-down frame into bottom-up rows, widening 2-bit pixels to 4 bits and copying the
 * bytes of other depths unchanged.
 */
#include "frame_convert.h"

#include <cstring>

void ConvertFrameRows(const std::uint8_t* frame, int width, int height, int bitsPerPixel,
                      std::uint8_t* rows, int rowBytes)
{
    if (bitsPerPixel == 2) {
        const long long sourceRowBytes = width / 4;
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* source = frame + r * sourceRowBytes;
            std::uint8_t* target = rows + static_cast<long long>(height - 1 - r) * rowBytes;
            for (long long j = 0; j < sourceRowBytes; ++j) {
                std::uint8_t s = source[j];
                // One source byte holds four pixels and fills two target bytes, the left pixel in
                // the high half. 0x1B, the pixels 0, 1, 2, 3, becomes 0x01 and 0x23.
                target[2 * j] = static_cast<std::uint8_t>(((s >> 2) & 0x30) | ((s >> 4) & 3));
                target[2 * j + 1] = static_cast<std::uint8_t>(((s & 0x0C) << 2) | (s & 3));
            }
        }
        return;
    }

    const long long bitsPerRow = static_cast<long long>(bitsPerPixel) * width;
    const long long copyBytes = bitsPerRow / 8;
    for (int m = 0; m < height; ++m) {
        std::memcpy(rows + static_cast<long long>(height - 1 - m) * rowBytes,
                    frame + m * bitsPerRow / 8, static_cast<std::size_t>(copyBytes));
    }
}
