// The document's frame images read back as the animation's frames are given.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dib_image.h"

// One index a pixel, top row first; the padding of every row must be 0.
inline std::vector<std::uint8_t> ImageIndices(const CDibImage& image)
{
    std::vector<std::uint8_t> indices;
    const int bits = image.GetBitCount();
    for (int y = 0; y < image.GetHeight(); ++y) {
        const std::uint8_t* row = image.GetBits() + (image.GetHeight() - 1 - y) * image.GetRowBytes();
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int bit = x * bits;
            indices.push_back(static_cast<std::uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)));
        }
        for (int b = (image.GetWidth() * bits + 7) / 8; b < image.GetRowBytes(); ++b)
            EXPECT_EQ(row[b], 0) << "padding of row " << y << ", byte " << b;
    }
    return indices;
}
