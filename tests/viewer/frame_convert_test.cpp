// Decoded frames into bottom-up, padded image rows, worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "frame_convert.h"

namespace {

struct ConvertCase {
    const char* name;
    int width, height, bitsPerPixel, rowBytes;
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> rows;  // stored rows, bottom row first
};

class FrameConversion : public testing::TestWithParam<ConvertCase> {};

TEST_P(FrameConversion, GivesTheStoredRows)
{
    const ConvertCase& c = GetParam();
    ASSERT_EQ(c.rows.size(), static_cast<std::size_t>(c.height * c.rowBytes));
    // One guard row beyond the image catches writes past it.
    std::vector<std::uint8_t> rows(c.rows.size() + c.rowBytes, 0);
    std::vector<std::uint8_t> frame = c.frame;

    ConvertFrameRows(frame.data(), c.width, c.height, c.bitsPerPixel, rows.data(), c.rowBytes);

    EXPECT_EQ(std::vector<std::uint8_t>(rows.begin(), rows.begin() + c.rows.size()), c.rows);
    EXPECT_EQ(std::vector<std::uint8_t>(rows.begin() + c.rows.size(), rows.end()),
              std::vector<std::uint8_t>(c.rowBytes, 0));
    EXPECT_EQ(frame, c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameConversion,
    testing::Values(
        // 0x1B holds the pixels 0, 1, 2, 3: the top row lands in the last stored row.
        ConvertCase{"TwoBitsBecomeNibbles", 8, 2, 2, 4,
                    {0x1B, 0xE4, 0xFF, 0x40},
                    {0x33, 0x33, 0x10, 0x00, 0x01, 0x23, 0x32, 0x10}},
        // Width 6: one source byte per row; the last two pixels stay 0.
        ConvertCase{"TwoBitsWidthNotAMultipleOf4", 6, 2, 2, 4,
                    {0x1B, 0xFF, 0xAA},
                    {0x33, 0x33, 0x00, 0x00, 0x01, 0x23, 0x00, 0x00}},
        ConvertCase{"OneBitRowsReverseAndPad", 16, 3, 1, 4,
                    {0x80, 0x01, 0x12, 0x34, 0xFF, 0x00},
                    {0xFF, 0x00, 0, 0, 0x12, 0x34, 0, 0, 0x80, 0x01, 0, 0}},
        ConvertCase{"EightBitsPadTo4", 3, 2, 8, 4,
                    {1, 2, 3, 4, 5, 6},
                    {4, 5, 6, 0, 1, 2, 3, 0}},
        // Rows of 2.5 bytes start at bytes 0, 2 and 5; two bytes are taken from each.
        ConvertCase{"FourBitsOddWidth", 5, 3, 4, 4,
                    {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
                    {0xBC, 0xDE, 0, 0, 0x56, 0x78, 0, 0, 0x12, 0x34, 0, 0}}),
    [](const testing::TestParamInfo<ConvertCase>& info) { return info.param.name; });

// Every 2-bit value in every position of the byte keeps its value as a nibble.
TEST(FrameConversion, TwoBitPixelsKeepTheirValues)
{
    for (int s = 0; s < 256; ++s) {
        std::uint8_t frame = static_cast<std::uint8_t>(s);
        std::uint8_t rows[4] = {};
        ConvertFrameRows(&frame, 4, 1, 2, rows, 4);
        const int p[4] = {s >> 6, (s >> 4) & 3, (s >> 2) & 3, s & 3};
        ASSERT_EQ(rows[0], p[0] << 4 | p[1]) << "byte " << s;
        ASSERT_EQ(rows[1], p[2] << 4 | p[3]) << "byte " << s;
        ASSERT_EQ(rows[2] | rows[3], 0);
    }
}

}  // namespace
