#include "frame_view.h"

#include <cstring>

void FrameToIndices(const std::uint8_t* frame, int width, int height, int bitsPerPixel,
                    std::uint8_t* indices)
{
    if (width <= 0 || height <= 0)
        return;
    const long long pixelsPerRow = width;
    std::memset(indices, 0, static_cast<std::size_t>(pixelsPerRow * height));
    if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8)
        return;

    const int pixelsPerByte = 8 / bitsPerPixel;
    const int mask = (1 << bitsPerPixel) - 1;
    // The 2-bit view counts whole bytes a row; the others place rows at bit
    // offsets and take the whole bytes from there.
    const long long copyBytes = bitsPerPixel == 2 ? width / 4 : pixelsPerRow * bitsPerPixel / 8;
    for (int r = 0; r < height; ++r) {
        const long long start = bitsPerPixel == 2 ? r * copyBytes : r * pixelsPerRow * bitsPerPixel / 8;
        const std::uint8_t* source = frame + start;
        std::uint8_t* target = indices + r * pixelsPerRow;
        for (long long j = 0; j < copyBytes; ++j) {
            const std::uint8_t s = source[j];
            for (int p = 0; p < pixelsPerByte; ++p) {
                const int shift = 8 - bitsPerPixel * (p + 1);
                target[j * pixelsPerByte + p] = static_cast<std::uint8_t>((s >> shift) & mask);
            }
        }
    }
}
