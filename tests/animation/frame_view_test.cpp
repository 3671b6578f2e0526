// Decoded frames as one palette index a pixel, worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame_view.h"

namespace {

struct ViewCase {
    const char* name;
    int width, height, bitsPerPixel;
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> indices;  // rows top row first
};

class FrameView : public testing::TestWithParam<ViewCase> {};

TEST_P(FrameView, GivesTheIndices)
{
    const ViewCase& c = GetParam();
    ASSERT_EQ(c.indices.size(), static_cast<std::size_t>(c.width * c.height));
    // Every index starts as a guard: each must be written, and none past them.
    std::vector<std::uint8_t> indices(c.indices.size() + 8, 0xEE);
    const std::vector<std::uint8_t> frame = c.frame;

    FrameToIndices(frame.data(), c.width, c.height, c.bitsPerPixel, indices.data());

    EXPECT_EQ(std::vector<std::uint8_t>(indices.begin(), indices.begin() + c.indices.size()), c.indices);
    EXPECT_EQ(std::vector<std::uint8_t>(indices.begin() + c.indices.size(), indices.end()),
              std::vector<std::uint8_t>(8, 0xEE));
    EXPECT_EQ(frame, c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameView,
    testing::Values(
        // 0x1B holds the pixels 0, 1, 2, 3, leftmost in the top bits.
        ViewCase{"TwoBits", 8, 2, 2,
                 {0x1B, 0xE4, 0xFF, 0x40},
                 {0, 1, 2, 3, 3, 2, 1, 0, 3, 3, 3, 3, 1, 0, 0, 0}},
        // Width 6: one whole byte a row, from byte r; the last two pixels are 0.
        ViewCase{"TwoBitsWidthNotAMultipleOf4", 6, 2, 2,
                 {0x1B, 0xFF, 0xAA},
                 {0, 1, 2, 3, 0, 0, 3, 3, 3, 3, 0, 0}},
        ViewCase{"OneBit", 16, 2, 1,
                 {0x80, 0x01, 0x12, 0x34},
                 {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                  0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0}},
        // Rows of 1.25 bytes start at bytes 0 and 1; one whole byte is taken from each.
        ViewCase{"OneBitOddWidth", 10, 2, 1,
                 {0xFF, 0xC0, 0x3F},
                 {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        ViewCase{"EightBits", 3, 2, 8, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        // Rows of 2.5 bytes start at bytes 0, 2 and 5; two bytes are taken from each.
        ViewCase{"FourBitsOddWidth", 5, 3, 4,
                 {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
                 {1, 2, 3, 4, 0, 5, 6, 7, 8, 0, 0xB, 0xC, 0xD, 0xE, 0}}),
    [](const testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

// Every byte value gives its pixels, leftmost in the top bits, at each depth.
TEST(FrameView, EveryByteGivesItsPixels)
{
    for (const int bits : {1, 2, 4}) {
        const int perByte = 8 / bits;
        for (int s = 0; s < 256; ++s) {
            const std::uint8_t frame = static_cast<std::uint8_t>(s);
            std::vector<std::uint8_t> indices(perByte, 0xEE), expected;
            for (int p = 0; p < perByte; ++p)
                expected.push_back(static_cast<std::uint8_t>((s >> (8 - bits * (p + 1))) & ((1 << bits) - 1)));
            FrameToIndices(&frame, perByte, 1, bits, indices.data());
            ASSERT_EQ(indices, expected) << bits << " bits, byte " << s;
        }
    }
}

}  // namespace
