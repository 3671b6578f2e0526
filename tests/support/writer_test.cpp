// The version-1 writer on its own: bit layout, block coding, code tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "zam_v1_writer.h"

namespace zamtest {
namespace {

// Reads bytes from bit 7 downwards, the order in which BitWriter fills them, and stops at
// bitCount(). The zero padding of the last byte stays out of the string, so a comparison also
// catches a wrong number of bits.
std::string BitsOf(const BitWriter& out) {
    std::string bits;
    for (std::size_t i = 0; i < out.bitCount(); ++i) {
        bits += (out.bytes()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    }
    return bits;
}

// Keeps only 0 and 1, so expected layouts can be spaced by field. A mistyped character vanishes
// silently and shows up only as a missing bit.
std::string Squeeze(std::string_view spaced) {
    std::string bits;
    for (char c : spaced) {
        if (c == '0' || c == '1') bits += c;
    }
    return bits;
}

// Bytes of a hand-written bit string (spaces ignored), zero-padded.
std::vector<std::uint8_t> BytesOf(std::string_view spaced) {
    std::string bits = Squeeze(spaced);
    std::vector<std::uint8_t> bytes((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1') bytes[i / 8] |= std::uint8_t(0x80 >> (i % 8));
    }
    return bytes;
}

V1Block Filled(std::uint8_t value) {
    V1Block block;
    block.fill(value);
    return block;
}

V1Block OnePixel(int row, int column) {
    V1Block block{};
    block[row * 8 + column] = 1;
    return block;
}

// Also checks the joins between the parts: after the three letters the header takes 40 bits, the
// entries 20 and 21, the frames 22 and 24. That makes 127 bits, hence 16 bytes with a single
// padding bit, and no part is aligned to a byte of its own.
TEST(ZamV1Writer, WholeSmallFileMatchesTheHandComputedLayout) {
    V1Picture black = ZamV1BlankPicture(1, 1);
    black.pixels.assign(64, 1);
    // Two number bits leave block numbers 0 to 2 for updates; 3 is the end mark, seen as the
    // closing 11 of entry 1.
    V1File file{.widthBlocks = 2, .heightBlocks = 1, .updateNumberBits = 2, .delay = 1, .layerCount = 1};
    file.entries = {
        {.picture = black},
        {.definition = false, .updateFlag = true, .updates = {{0, Filled(0), BlockCoding::Run}}},
    };
    // In frame 1, x -3 becomes sign 1 with magnitude 0000011 and y -2 becomes 1 with 000010. Entry
    // 0 is not placed there, so it costs one presence bit of 0 and nothing more.
    file.frames = {
        {.placements = {{.entry = 0}}},
        {.invertFrame = true,
         .placements = {{.entry = 1, .x = -3, .y = -2, .flipHorizontal = true, .extra = true, .extraValue = 2}}},
    };

    std::vector<std::uint8_t> expected = {'Z', 'A', 'M'};
    for (std::uint8_t byte : BytesOf(
             // frames 2, reserved 0, width 2, height 1, invertAll 0, images-1 1, number bits 2,
             // unused, delay 1, layers 1, playOnce 0, three unused
             "00010 00000 00010 0001 0 00001 010 0 0001 001 0 000"
             // entry 0: 1 x 1 blocks, mode run, colour black, black 64
             "00001 0001 1 1 000001111"
             // entry 1: reference with update: block 0, mode run, colour white, white 64, end mark
             "000000000 1 00 1 0 11011 11"
             // frame 0: no inversion, entry 0 present at (0, 0), no flags
             "0 10 00000000 0000000 0 0 0 0"
             // frame 1: inverted, entry 1 at (-3, -2), mirrored, extra value 2
             "1 01 10000011 1000010 0 1 0 1 10")) {
        expected.push_back(byte);
    }
    EXPECT_EQ(ZamV1Write(file), expected);
    // Byte 3 selects version 1 with the frame count in its top five bits.
    EXPECT_EQ(expected[3] >> 3, 2);
}

TEST(ZamV1Writer, FrameListLayout) {
    struct Case {
        const char* name;
        int layerCount;
        std::vector<V1Placement> placements;
        const char* bits;
    };
    // The last case lists entry 2 first, yet entry 0 is written first: presence 101, then layer
    // 010 and y 0000001 for entry 0, then layer 001, x 00000001 and the vertical flip for entry 2.
    const Case cases[] = {
        {"one layer has no layer field", 1, {{.entry = 2, .x = 127, .y = 63}},
         "0 001 01111111 0111111 0000"},
        {"layer field even with no layers", 0, {{.entry = 0, .layer = 5, .x = -127, .y = -63, .rotate = true}},
         "0 100 101 11111111 1111111 0010"},
        {"placements are stored by entry", 3,
         {{.entry = 2, .layer = 1, .x = 1, .flipVertical = true}, {.entry = 0, .layer = 2, .y = 1}},
         "0 101 010 00000000 0000001 0000 001 00000001 0000000 1000"},
    };
    for (const Case& c : cases) {
        V1File file{.layerCount = c.layerCount};
        file.entries.resize(3, {.picture = ZamV1BlankPicture(1, 1)});
        BitWriter out;
        ZamV1PutFrameList(out, file, {.placements = c.placements});
        EXPECT_EQ(BitsOf(out), Squeeze(c.bits)) << c.name;
    }
}

TEST(ZamV1Writer, BlockCodings) {
    struct Case {
        const char* name;
        V1Block block;
        BlockCoding requested;
        const char* bits;
    };
    // Needs a name because the case table keeps only its c_str() pointer, which must stay valid
    // until the loop ends.
    const std::string rawPixel1 = "0 1" + std::string(62, '0');
    // A run-coded block is a colour bit and then alternating code words. OnePixel(0, 1) has runs
    // of 1 white, 1 black and 62 white, hence 0, 000111, 010, 00110011. With a black first pixel
    // the colour bit is 1 and the black table comes first, without a white run of 0 before it.
    const Case cases[] = {
        {"all white", Filled(0), BlockCoding::Auto, "0 11011"},
        {"all black", Filled(1), BlockCoding::Auto, "1 000001111"},
        {"row 0 column 1 is coded pixel 1", OnePixel(0, 1), BlockCoding::Run, "0 000111 010 00110011"},
        {"row 1 column 0 is coded pixel 2", OnePixel(1, 0), BlockCoding::Run, "0 0111 010 00110010"},
        {"black first pixel, 63 white", OnePixel(0, 0), BlockCoding::Run, "1 010 00110100"},
        {"raw when asked", OnePixel(0, 1), BlockCoding::Raw, rawPixel1.c_str()},
    };
    for (const Case& c : cases) {
        BitWriter out;
        ZamV1EncodeBlock(out, c.block, c.requested);
        EXPECT_EQ(BitsOf(out), Squeeze(c.bits)) << c.name;
    }
}

// Zig-zag order derived by walking the anti-diagonals, the even ones upwards.
TEST(ZamV1Writer, RawBlockBitsFollowTheZigZagWalk) {
    int index = 0;
    for (int diagonal = 0; diagonal < 15; ++diagonal) {
        for (int step = 0; step <= diagonal; ++step) {
            // On diagonal 2 the rows go 2, 1, 0 and must land on coded positions 3, 4, 5. On
            // diagonal 1 they go 0, 1, so row 0 column 1 is position 1.
            const int row = diagonal % 2 == 0 ? diagonal - step : step;
            const int column = diagonal - row;
            // From diagonal 8 on, some steps fall outside the block. They must not advance index,
            // or all later positions would shift.
            if (row > 7 || column > 7) continue;
            BitWriter out;
            ZamV1EncodeBlock(out, OnePixel(row, column), BlockCoding::Raw);
            std::string expected(64, '0');
            expected[index] = '1';
            EXPECT_EQ(BitsOf(out), expected) << "row " << row << " column " << column;
            ++index;
        }
    }
    EXPECT_EQ(index, 64);
}

// Decodes run-coded blocks with the tables alone and checks that Auto picks
// the shorter coding, for random blocks and blocks with extreme runs.
TEST(ZamV1Writer, RunCodedBlocksDecodeBackAndAutoPicksTheShorter) {
    std::vector<V1Block> blocks = {Filled(0), Filled(1), OnePixel(7, 7), OnePixel(0, 0)};
    V1Block checker{};
    // The colour depends on row plus column, which is constant along an anti-diagonal. The zig-zag
    // order therefore turns the checkerboard into 15 runs, growing from 1 to 8 and shrinking back
    // to 1. They cost 61 bits, just short enough for Auto to choose runs.
    for (int i = 0; i < 64; ++i) checker[i] = std::uint8_t((i / 8 + i % 8) % 2);
    blocks.push_back(checker);
    std::mt19937 random(7);
    for (int density : {2, 8, 32}) {
        for (int n = 0; n < 200; ++n) {
            V1Block block{};
            for (auto& pixel : block) pixel = random() % density == 0;
            blocks.push_back(block);
        }
    }
    for (const V1Block& block : blocks) {
        BitWriter out;
        ZamV1EncodeBlock(out, block, BlockCoding::Run);
        const std::string bits = BitsOf(out);
        std::array<std::uint8_t, 64> coded{};
        int colour = bits[0] - '0';
        std::size_t at = 1;
        int count = 0;
        while (count < 64) {
            const auto& table = colour ? ZamBlackRunCodes : ZamWhiteRunCodes;
            int run = 0;
            // Starts at 1 because a run of 0 is not written. No break is needed: the tables are
            // prefix-free, which a later test checks, so at most one word matches here.
            for (int r = 1; r <= 64; ++r) {
                if (bits.compare(at, table[r].size(), table[r]) == 0) run = r;
            }
            // A run of 0 would leave count where it is, so the test has to end here instead of
            // looping without progress.
            ASSERT_GT(run, 0) << "no code word at bit " << at;
            ASSERT_LE(count + run, 64);
            for (int i = 0; i < run; ++i) coded[count + i] = std::uint8_t(colour);
            count += run;
            at += table[run].size();
            colour ^= 1;
        }
        EXPECT_EQ(at, bits.size());
        EXPECT_EQ(coded, ZamV1CodedOrder(block));
        EXPECT_EQ(int(bits.size()), ZamV1RunCodedLength(block));

        BitWriter chosen;
        ZamV1EncodeBlock(chosen, block, BlockCoding::Auto);
        // At exactly 64 bits Auto takes raw, which is equally long, so the minimum holds for a tie
        // too.
        EXPECT_EQ(chosen.bitCount(), std::min<std::size_t>(bits.size(), 64));
    }
}

// The tables exactly as published (white: T.4; black: the format's own).
const char* const PublishedWhite = R"(
| 0 | 00110101 | 1 | 000111 | 2 | 0111 | 3 | 1000 |
| 4 | 1011 | 5 | 1100 | 6 | 1110 | 7 | 1111 |
| 8 | 10011 | 9 | 10100 | 10 | 00111 | 11 | 01000 |
| 12 | 001000 | 13 | 000011 | 14 | 110100 | 15 | 110101 |
| 16 | 101010 | 17 | 101011 | 18 | 0100111 | 19 | 0001100 |
| 20 | 0001000 | 21 | 0010111 | 22 | 0000011 | 23 | 0000100 |
| 24 | 0101000 | 25 | 0101011 | 26 | 0010011 | 27 | 0100100 |
| 28 | 0011000 | 29 | 00000010 | 30 | 00000011 | 31 | 00011010 |
| 32 | 00011011 | 33 | 00010010 | 34 | 00010011 | 35 | 00010100 |
| 36 | 00010101 | 37 | 00010110 | 38 | 00010111 | 39 | 00101000 |
| 40 | 00101001 | 41 | 00101010 | 42 | 00101011 | 43 | 00101100 |
| 44 | 00101101 | 45 | 00000100 | 46 | 00000101 | 47 | 00001010 |
| 48 | 00001011 | 49 | 01010010 | 50 | 01010011 | 51 | 01010100 |
| 52 | 01010101 | 53 | 00100100 | 54 | 00100101 | 55 | 01011000 |
| 56 | 01011001 | 57 | 01011010 | 58 | 01011011 | 59 | 01001010 |
| 60 | 01001011 | 61 | 00110010 | 62 | 00110011 | 63 | 00110100 |
| 64 | 11011 |
)";

// Has no row for 0: a block states its first colour in a separate bit and the runs alternate from
// there, so a black run of 0 is not needed.
const char* const PublishedBlack = R"(
| 1 | 010 | 2 | 11 | 3 | 10 | 4 | 011 |
| 5 | 0011 | 6 | 0010 | 7 | 00011 | 8 | 000101 |
| 9 | 000100 | 10 | 0000100 | 11 | 0000101 | 12 | 0000111 |
| 13 | 00000100 | 14 | 00000001 | 15 | 000011000 | 16 | 0000010111 |
| 17 | 0000001000 | 18 | 00001100111 | 19 | 00001101000 | 20 | 00001101100 |
| 21 | 00001101110 | 22 | 00000110111 | 23 | 00000101000 | 24 | 00000010111 |
| 25 | 00000011000 | 26 | 000011001010 | 27 | 000011001011 | 28 | 000011001100 |
| 29 | 000011001101 | 30 | 000001101000 | 31 | 000001101001 | 32 | 000001101010 |
| 33 | 000001101011 | 34 | 000011010010 | 35 | 000011010011 | 36 | 000011010100 |
| 37 | 000011010101 | 38 | 000011010110 | 39 | 000011010111 | 40 | 000001101100 |
| 41 | 000001101101 | 42 | 000011011010 | 43 | 000011011011 | 44 | 000001010100 |
| 45 | 000001010101 | 46 | 000001010110 | 47 | 000001010111 | 48 | 000001100100 |
| 49 | 000001100101 | 50 | 000001010010 | 51 | 000001010011 | 52 | 000000100100 |
| 53 | 000000110111 | 54 | 000000111000 | 55 | 000000100111 | 56 | 000000101000 |
| 57 | 000001011000 | 58 | 000001011001 | 59 | 000000101011 | 60 | 000000101100 |
| 61 | 000001011010 | 62 | 000001100110 | 63 | 000001100111 | 64 | 000001111 |
)";

// With the bars turned into spaces the text is a list of number and word pairs, and extraction
// skips the line breaks. Words are read as strings so that their leading zeros survive. Reading
// stops at the first pair that does not parse, which the caller notices by the size.
std::map<int, std::string> ParseTable(const char* text) {
    std::map<int, std::string> table;
    std::string cells = text;
    for (char& c : cells) {
        if (c == '|') c = ' ';
    }
    std::istringstream in(cells);
    int run;
    std::string code;
    while (in >> run >> code) table[run] = code;
    return table;
}

TEST(ZamV1Writer, RunCodeTablesMatchThePublishedOnesAndArePrefixFree) {
    struct Table {
        const char* name;
        const std::array<std::string_view, 65>& codes;
        const char* published;
        int firstRun;
    };
    for (const Table& t : {Table{"white", ZamWhiteRunCodes, PublishedWhite, 0},
                           Table{"black", ZamBlackRunCodes, PublishedBlack, 1}}) {
        std::map<int, std::string> published = ParseTable(t.published);
        // Comes before the comparison because published[run] would quietly create an empty string
        // for a missing row.
        ASSERT_EQ(published.size(), std::size_t(65 - t.firstRun)) << t.name;
        std::vector<std::string_view> words;
        for (int run = t.firstRun; run <= 64; ++run) {
            EXPECT_EQ(t.codes[run], published[run]) << t.name << " run " << run;
            EXPECT_GE(t.codes[run].size(), 2u);
            EXPECT_LE(t.codes[run].size(), 12u);
            words.push_back(t.codes[run]);
        }
        for (std::string_view a : words) {
            for (std::string_view b : words) {
                // Compares text, not position, so two equal words would slip past the prefix
                // check. The set built below catches them, because it would then be smaller than
                // the list.
                if (a != b) {
                    EXPECT_FALSE(b.starts_with(a)) << t.name << ": " << a << " starts " << b;
                }
            }
        }
        EXPECT_EQ(std::set<std::string_view>(words.begin(), words.end()).size(), words.size());
    }
}

TEST(ZamV1Writer, RefusesWhatTheLayoutCannotHold) {
    // Has to be valid by itself, so that a refusal below can only come from the change made to its
    // copy.
    V1File file{.updateNumberBits = 3, .layerCount = 2};
    file.entries = {{.picture = ZamV1BlankPicture(1, 1)}, {.definition = false}};
    file.frames = {{}};
    auto with = [&](auto change) {
        V1File copy = file;
        change(copy);
        return copy;
    };
    // Several values sit just past a limit: entry 2 where 0 and 1 exist, y -64 where six magnitude
    // bits end at 63, layer 8 for three bits, width 32 for five. Block number 7 does fit three
    // bits, but it is the end mark and needs a check of its own.
    const V1File bad[] = {
        with([](V1File& f) { f.frames[0].placements = {{.entry = 0}, {.entry = 0, .x = 8}}; }),
        with([](V1File& f) { f.frames[0].placements = {{.entry = 2}}; }),
        with([](V1File& f) { f.frames[0].placements = {{.entry = 0, .x = 128}}; }),
        with([](V1File& f) { f.frames[0].placements = {{.entry = 0, .y = -64}}; }),
        with([](V1File& f) { f.frames[0].placements = {{.entry = 0, .layer = 8}}; }),
        with([](V1File& f) { f.layerCount = 1, f.frames[0].placements = {{.entry = 0, .layer = 1}}; }),
        with([](V1File& f) { f.entries[1] = {.definition = false, .updateFlag = true, .updates = {{7}}}; }),
        with([](V1File& f) { f.entries[1] = {.definition = false, .updates = {{0}}}; }),
        with([](V1File& f) { f.entries[0].picture.pixels.pop_back(); }),
        with([](V1File& f) { f.widthBlocks = 32; }),
        with([](V1File& f) { f.entries.clear(); }),
    };
    EXPECT_NO_THROW(ZamV1Write(file));
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        EXPECT_THROW(ZamV1Write(bad[i]), std::invalid_argument) << "case " << i;
    }
}

}  // namespace
}  // namespace zamtest
