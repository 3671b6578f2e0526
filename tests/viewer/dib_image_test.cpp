// The bitmap image block: header, colour table and padded rows in one block.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "dib_image.h"

namespace {

// Assembles a little-endian value byte by byte, so the host's byte order and the alignment of the
// address don't matter. The top byte is cast first because a value of 128 or more, shifted left by
// 24, would not fit the int it is promoted to.
std::uint32_t U32(const std::uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t U16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// A row takes width times bits, rounded up to bytes and then to a multiple of four: 33 one-bit
// pixels need 5 bytes and get 8, while 32 need exactly 4.
TEST(DibImage, RowBytesArePaddedToFourBytes)
{
    struct Case {
        int width, bitCount, rowBytes;
    } cases[] = {
        {10, 4, 8}, {10, 1, 4}, {256, 8, 256}, {1, 1, 4}, {32, 1, 4}, {33, 1, 8},
        {8, 4, 4},  {9, 4, 8},  {3, 8, 4},     {5, 8, 8}, {248, 1, 32}, {256, 4, 128},
    };
    for (const Case& c : cases) {
        CDibImage image;
        ASSERT_TRUE(image.Create(c.width, 2, c.bitCount));
        EXPECT_EQ(image.GetRowBytes(), c.rowBytes) << c.width << " x " << c.bitCount << " bits";
        // The 44 is the 40-byte header plus four bytes that lie past the last row.
        EXPECT_EQ(image.GetBlockSize(),
                  44u + 4u * CDibImage::ColourCountForBitCount(c.bitCount) + 2u * c.rowBytes);
    }
}

// One index a pixel, top row first, packed into stored rows, bottom row
// first, and read back the same (what an export takes of a frame).
TEST(DibImage, PixelIndicesBecomeStoredRowsAndBack)
{
    // In the 4-bit case the second picture row 3 3 3 3 1 0 0 0 packs to 33 33 10 00 and is stored
    // first; the left pixel of a pair takes the high nibble.
    struct Case {
        int width, height, bitCount;
        std::vector<std::uint8_t> indices, rows;
    } cases[] = {
        {8, 2, 4, {0, 1, 2, 3, 3, 2, 1, 0, 3, 3, 3, 3, 1, 0, 0, 0}, {0x33, 0x33, 0x10, 0x00, 0x01, 0x23, 0x32, 0x10}},
        {10, 2, 1, {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0x00, 0x40, 0, 0, 0x80, 0xC0, 0, 0}},
        {3, 2, 8, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 0, 1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits");
        CDibImage image;
        ASSERT_TRUE(image.Create(c.width, c.height, c.bitCount));
        // Filled with a value that none of the expected rows contain, so padding that
        // SetPixelIndices leaves unwritten shows up as EE instead of 0.
        std::memset(image.GetBits(), 0xEE, c.rows.size());

        image.SetPixelIndices(c.indices.data());

        EXPECT_EQ(std::vector<std::uint8_t>(image.GetBits(), image.GetBits() + c.rows.size()), c.rows);
        std::vector<std::uint8_t> back(c.indices.size(), 0xEE);
        ASSERT_TRUE(image.GetPixelIndices(back.data()));
        EXPECT_EQ(back, c.indices);
    }
    // Without a block, reading the indices reports failure and must not write to the output.
    CDibImage empty;
    std::uint8_t untouched = 7;
    EXPECT_FALSE(empty.GetPixelIndices(&untouched));
    EXPECT_EQ(untouched, 7);
}

TEST(DibImage, BlockLayoutOfA16By16FourBitImage)
{
    CDibImage image;
    ASSERT_TRUE(image.Create(16, 16, 4));
    const std::uint8_t* block = image.GetBlock();

    ASSERT_EQ(image.GetBlockSize(), 236u);  // 44 + 64 + 128
    // These are the offsets of a BITMAPINFOHEADER: its own size, width, height, planes and bit
    // count. The positive height marks the rows as bottom-up.
    EXPECT_EQ(U32(block + 0), 40u);
    EXPECT_EQ(U32(block + 4), 16u);
    EXPECT_EQ(U32(block + 8), 16u);
    EXPECT_EQ(U16(block + 12), 1u);
    EXPECT_EQ(U16(block + 14), 4u);
    for (int offset : {16, 20, 24, 28})
        EXPECT_EQ(U32(block + offset), 0u) << "offset " << offset;
    // The colour count is stored twice, as colours used and as colours important.
    EXPECT_EQ(U32(block + 32), 16u);
    EXPECT_EQ(U32(block + 36), 16u);
    // A new block has a zeroed colour table, pixel rows and tail, here bytes 40 to 235.
    for (std::size_t i = 40; i < 236; ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i;

    EXPECT_EQ(image.GetColourTable(), block + 40);
    EXPECT_EQ(image.GetBits(), block + 40 + 64);
    EXPECT_EQ(image.GetColourCount(), 16);
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 16);
    EXPECT_EQ(image.GetBitCount(), 4);
    EXPECT_EQ(image.GetPalette(), CDibImage::kHalftonePalette);
}

// Made from indices, the block is byte for byte the empty image with the
// indices set: header, colour table, padding and the bytes past the rows
// are written although the block is not cleared first.
TEST(DibImage, CreatedFromIndicesIsTheEmptyImageWithThemSet)
{
    for (const int bitCount : {1, 4, 8, 24}) {
        SCOPED_TRACE(bitCount);
        // Thirteen pixels leave padding at all four depths: 2, 7, 13 and 39 bytes of data in rows
        // of 4, 8, 16 and 40.
        const int width = 13, height = 5;
        std::vector<std::uint8_t> indices(width * height);
        // The values soon pass what 1 or 4 bits can hold (11, 48, 85), so both ways of making the
        // image must also treat such indices alike.
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<std::uint8_t>(i * 37 + 11);
        CDibImage expected, made;
        ASSERT_TRUE(expected.Create(width, height, bitCount));
        expected.SetPixelIndices(indices.data());
        ASSERT_TRUE(made.Create(width, height, bitCount, indices.data()));
        ASSERT_EQ(made.GetBlockSize(), expected.GetBlockSize());
        EXPECT_EQ(std::vector<std::uint8_t>(made.GetBlock(), made.GetBlock() + made.GetBlockSize()),
                  std::vector<std::uint8_t>(expected.GetBlock(), expected.GetBlock() + expected.GetBlockSize()));
    }
}

TEST(DibImage, ColourCountsByBitCount)
{
    struct Case {
        int bitCount, colours;
    } cases[] = {{1, 2}, {4, 16}, {8, 256}, {24, 0}};
    for (const Case& c : cases) {
        CDibImage image;
        ASSERT_TRUE(image.Create(8, 1, c.bitCount));
        // A 24-bit image stores a count of 0 and has no table, so its rows start right behind the
        // header, at byte 40.
        EXPECT_EQ(U32(image.GetBlock() + 32), static_cast<std::uint32_t>(c.colours));
        EXPECT_EQ(image.GetBits() - image.GetBlock(), 40 + 4 * c.colours);
    }
}

TEST(DibImage, SetPaletteStoresBlueFirstAndLeavesReserved)
{
    CDibImage image;
    ASSERT_TRUE(image.Create(8, 8, 4));
    std::uint8_t* table = const_cast<std::uint8_t*>(image.GetColourTable());
    // The marker shows which table bytes SetPalette writes. The table is reached through a cast
    // because the accessor hands it out as const.
    std::memset(table, 0x77, 16 * 4);
    const PaletteEntry colours[3] = {{255, 0, 0, 9}, {1, 2, 3, 9}, {4, 5, 6, 9}};

    image.SetPalette(colours, 2);

    // Two colours are stored, blue, green, red; the 9 of the source entries is not copied, and the
    // third colour lies beyond the count of 2.
    const std::uint8_t expected[] = {0, 0, 255, 0x77, 3, 2, 1, 0x77, 0x77, 0x77, 0x77, 0x77};
    EXPECT_EQ(0, std::memcmp(table, expected, sizeof expected));
}

TEST(DibImage, SetPaletteNeverPassesTheColourTable)
{
    CDibImage image;
    // A 1-bit table has two entries, 8 bytes, against the 256 colours offered below.
    ASSERT_TRUE(image.Create(8, 1, 1));
    PaletteEntry colours[256];
    for (auto& c : colours)
        c = {1, 2, 3, 0};

    image.SetPalette(colours, 256);

    const std::uint8_t* table = image.GetColourTable();
    // The colours that fit are still stored: this is the blue of entry 1.
    EXPECT_EQ(table[4], 3);
    // The rows follow the table directly, so a copy running too far would hit these bytes first.
    for (int i = 0; i < image.GetRowBytes(); ++i)
        EXPECT_EQ(image.GetBits()[i], 0) << "pixel byte " << i;
}

TEST(DibImage, ReleaseTwiceLeavesAnEmptyImage)
{
    CDibImage image;
    PaletteEntry colour{1, 2, 3, 0};
    image.SetPalette(&colour, 1);  // no block: nothing happens
    ASSERT_TRUE(image.Create(16, 16, 8));

    image.Release();
    image.Release();

    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.GetBlock(), nullptr);
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetBlockSize(), 0u);
    EXPECT_EQ(image.GetPalette(), CDibImage::kNoPalette);
    image.SetPalette(&colour, 1);
    // The destructor runs Release a third time.
}

TEST(DibImage, CreateReplacesThePreviousBlock)
{
    CDibImage image;
    ASSERT_TRUE(image.Create(16, 16, 8));
    // This mark must not survive into the block of the second Create.
    image.GetBits()[0] = 0xFF;

    ASSERT_TRUE(image.Create(10, 3, 1));

    EXPECT_EQ(image.GetBlockSize(), 44u + 8u + 3u * 4u);
    EXPECT_EQ(U32(image.GetBlock() + 4), 10u);
    EXPECT_EQ(image.GetBits()[0], 0);
}

TEST(DibImage, CreateFailsCleanlyWhenTheBlockCannotBeHad)
{
    // At 2^30 by 2^30 the size is 2^60 bytes, which cut to 32 bits would be 0 and pass for a tiny
    // image. Negative sides must be refused too.
    struct Case {
        int width, height, bitCount;
    } cases[] = {{INT_MAX, INT_MAX, 8}, {1 << 30, 1 << 30, 8}, {-1, 4, 8}, {4, -1, 8}};
    for (const Case& c : cases) {
        CDibImage image;
        EXPECT_FALSE(image.Create(c.width, c.height, c.bitCount)) << c.width << " x " << c.height;
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.GetBits(), nullptr);
    }
}

}  // namespace
