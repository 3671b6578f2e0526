/*
 * Checks the decoding of single 8 x 8 blocks, run-coded and raw, from bit strings built by hand,
 * without a file header or image table around them. Each test writes its bits, decodes them
 * through DecodeBits into eight row bytes, and compares those with rows it works out itself. A
 * run-coded block is one bit for the first colour, then words for runs of alternating colour that
 * must add up to 64. A raw block is 64 single bits. Both follow the coded pixel order of
 * ZamZigZag, not row order.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "zam/zam_runcodes.h"
#include "zam/zam_v1.h"
#include "zam_v1_writer.h"

namespace zamtest {
namespace {

// Decodes one block from hand-written bits; false when the decoder refuses
// it, with the cause in error.
bool DecodeBits(const BitWriter& bits, bool runCoded, std::array<std::uint8_t, 8>& rows,
                DecodeError& error) {
    ZamBitReader reader;
    ZamBitsStart(reader, bits.bytes().data(), bits.bytes().size(), 0);
    return ZamV1DecodeBlock(error, reader, runCoded, rows.data());
}

bool DecodeBits(const BitWriter& bits, bool runCoded, std::array<std::uint8_t, 8>& rows) {
    DecodeError error{};
    return DecodeBits(bits, runCoded, rows, error);
}

// Rows of a block whose first `count` pixels in coded order have one colour
// and the rest the other.
std::array<std::uint8_t, 8> SplitBlockRows(int count, int firstColour) {
    // Must start at zero, because the pixels are ORed in one at a time.
    std::array<std::uint8_t, 8> rows{};
    for (int r = 0; r < 8; ++r)
        for (int q = 0; q < 8; ++q) {
            // ZamZigZag gives the coded position of the pixel at row r, column q; column 0 is the
            // top bit. With count 1 and firstColour 1 only position 0 is set, so rows[0] is 0x80
            // and the others are 0.
            const int colour = ZamZigZag[r][q] < count ? firstColour : 1 - firstColour;
            rows[r] |= static_cast<std::uint8_t>(colour << (7 - q));
        }
    return rows;
}

TEST(ZamV1Blocks, EveryRunCodeWordDecodes) {
    for (int colour : {0, 1}) {
        const auto& first = colour == 0 ? ZamWhiteRunCodes : ZamBlackRunCodes;
        const auto& second = colour == 0 ? ZamBlackRunCodes : ZamWhiteRunCodes;
        for (int run = 1; run <= 64; ++run) {
            BitWriter bits;
            bits.put(static_cast<std::uint32_t>(colour), 1);
            bits.putCode(first[static_cast<std::size_t>(run)]);
            // A run of 64 fills the block alone. Otherwise the other colour takes the remainder:
            // run 10 is followed by a word for 54.
            if (run < 64) bits.putCode(second[static_cast<std::size_t>(64 - run)]);
            std::array<std::uint8_t, 8> rows{};
            ASSERT_TRUE(DecodeBits(bits, true, rows)) << "colour " << colour << " run " << run;
            EXPECT_EQ(rows, SplitBlockRows(run, colour)) << "colour " << colour << " run " << run;
        }
    }
}

TEST(ZamV1Blocks, LookupGivesCodeLengths) {
    for (int run = 1; run <= 64; ++run) {
        for (int colour : {0, 1}) {
            const std::string code(colour ? ZamBlackRunCodes[run] : ZamWhiteRunCodes[run]);
            // the 12-bit window: the word, then ones
            std::uint32_t window = 0;
            // For the five-bit word 11011 the window is 110111111111. The length returned must be
            // 5, so the filler ones may not count as part of the word.
            for (int i = 0; i < 12; ++i)
                window = window << 1 | (i < static_cast<int>(code.size()) ? code[i] == '1' : 1);
            int decodedRun = 0, length = 0;
            ASSERT_TRUE(ZamRunLookup(window, colour, decodedRun, length)) << code;
            EXPECT_EQ(decodedRun, run);
            EXPECT_EQ(length, static_cast<int>(code.size()));
        }
    }
}

TEST(ZamV1Blocks, BadRunsFail) {
    struct Case {
        const char* what;
        int colour;
        std::vector<std::string_view> codes;
        int cause;
    };
    // The sums go just one past the block, 60 + 5 and 63 + 2. The last case holds only valid bits
    // but too few, so its cause must be truncation and not a bad code.
    const Case cases[] = {
        {"white zero-run word", 0, {"00110101", "000001111"}, ZAM_ERROR_RUN_CODE},
        {"runs add up to 65", 0, {ZamWhiteRunCodes[60], ZamBlackRunCodes[5]}, ZAM_ERROR_RUN_CODE},
        {"black runs add up to 65", 1, {ZamBlackRunCodes[63], ZamWhiteRunCodes[2]}, ZAM_ERROR_RUN_CODE},
        {"no black word starts 000000000000", 1, {"000000000000"}, ZAM_ERROR_RUN_CODE},
        {"runs stop short at the file's end", 0, {ZamWhiteRunCodes[10]}, ZAM_ERROR_TRUNCATED},
    };
    for (const Case& c : cases) {
        BitWriter bits;
        bits.put(static_cast<std::uint32_t>(c.colour), 1);
        for (auto code : c.codes) bits.putCode(code);
        std::array<std::uint8_t, 8> rows{};
        DecodeError error{};
        EXPECT_FALSE(DecodeBits(bits, true, rows, error)) << c.what;
        EXPECT_EQ(error.code, c.cause) << c.what;
    }
}

TEST(ZamV1Blocks, SingleColourBlocks) {
    std::array<std::uint8_t, 8> rows{};
    BitWriter white;
    white.put(0, 1);
    white.putCode("11011");
    ASSERT_TRUE(DecodeBits(white, true, rows));
    EXPECT_EQ(rows, (std::array<std::uint8_t, 8>{}));
    BitWriter black;
    black.put(1, 1);
    black.putCode("000001111");
    ASSERT_TRUE(DecodeBits(black, true, rows));
    for (auto row : rows) EXPECT_EQ(row, 0xFF);
}

TEST(ZamV1Blocks, RawPixelsInZigZagOrder) {
    struct Case {
        int index, row, column;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {5, 0, 2},   {28, 0, 7},
                          {35, 7, 0}, {42, 1, 7}, {53, 3, 7}, {60, 5, 7}, {63, 7, 7}};
    for (const Case& c : cases) {
        // Exactly one pixel is set per block, so a wrong position shows up directly. Index 5
        // belongs at row 0, column 2, which gives 0x80 >> 2 = 0x20 in the first row.
        BitWriter bits;
        for (int i = 0; i < 64; ++i) bits.put(i == c.index ? 1 : 0, 1);
        std::array<std::uint8_t, 8> rows{};
        ASSERT_TRUE(DecodeBits(bits, false, rows));
        std::array<std::uint8_t, 8> expected{};
        expected[static_cast<std::size_t>(c.row)] = static_cast<std::uint8_t>(0x80 >> c.column);
        EXPECT_EQ(rows, expected) << "pixel " << c.index;
    }
    // 56 bits fill whole bytes, so no padding can stand in for the eight missing pixels.
    BitWriter shortBlock;
    for (int i = 0; i < 56; ++i) shortBlock.put(1, 1);  // seven bytes
    std::array<std::uint8_t, 8> rows{};
    EXPECT_FALSE(DecodeBits(shortBlock, false, rows));
}

}  // namespace
}  // namespace zamtest
