// Hand-computed frames: each rule of composition on a picture small enough to read.
#include <gtest/gtest.h>

#include "decode_helpers.h"
#include "frontend/decode.h"
#include "zam_v1_writer.h"

namespace zamtest {
namespace {

// Expected frame bytes drawn as rows of '#' and '.'.
std::vector<std::uint8_t> Art(int widthBlocks, const std::vector<std::string_view>& rows) {
    // Pixels are packed eight to a byte, leftmost in the highest bit, and bytes run row by row:
    // "##......" becomes 0xC0.
    std::vector<std::uint8_t> frame;
    for (auto row : rows) {
        // A row has to be exactly widthBlocks * 8 characters, since the loop below indexes it by
        // block and column with no check of its own.
        EXPECT_EQ(static_cast<int>(row.size()), widthBlocks * 8);
        for (int b = 0; b < widthBlocks; ++b) {
            std::uint8_t byte = 0;
            for (int q = 0; q < 8; ++q) byte = static_cast<std::uint8_t>(byte << 1 | (row[b * 8 + q] == '#'));
            frame.push_back(byte);
        }
    }
    return frame;
}

// Sets the frame size and layer count; the test fills in entries and frames, and updateNumberBits
// where it uses updates.
V1File Frame(int widthBlocks, int heightBlocks, int layerCount = 1) {
    V1File f;
    f.widthBlocks = widthBlocks;
    f.heightBlocks = heightBlocks;
    f.layerCount = layerCount;
    return f;
}

// Eight equal rows.
std::vector<std::string_view> Rows(std::string_view row) { return std::vector<std::string_view>(8, row); }

V1Entry Definition(V1Picture picture) { return DefinitionOf(std::move(picture)); }
V1Entry Reference(std::vector<V1Update> updates = {}, bool flag = true) {
    return ReferenceOf(std::move(updates), flag);
}

// Gives the whole 8 x 8 block one value: fill 1 sets its pixels, fill 0 clears them.
V1Update Update(int block, int fill, BlockCoding coding = BlockCoding::Auto) {
    V1Update u;
    u.blockNumber = block;
    u.pixels.fill(static_cast<std::uint8_t>(fill));
    u.coding = coding;
    return u;
}

// Goes the whole way through writer and decoder, then compares both sides as art. The check is an
// EXPECT, so a wrong frame does not hide the results of the later ones.
void ExpectFrame(const V1File& file, int index, const std::vector<std::uint8_t>& expected) {
    const auto frame = DecodeV1Frame(ZamV1Write(file), index);
    EXPECT_EQ(FrameArt(frame, file.widthBlocks), FrameArt(expected, file.widthBlocks))
        << "frame " << index;
}

// Lopsided on purpose of the checks below: flips and turns give different pictures, so a swapped
// or ignored flag cannot pass unnoticed.
const V1Picture kCorner = ZamV1ArtPicture({
    "#######.",
    "#.......",
    "#.......",
    "#.......",
    "........",
    "........",
    "........",
    "##......",
});

TEST(ZamV1Frames, FlipsAndQuarterTurn) {
    V1File f = Frame(1, 1);
    f.entries = {Definition(kCorner)};
    // After entry, layer, x and y come three flags. As the expected pictures show, the first swaps
    // top and bottom, the second left and right, the third makes a quarter turn. Frame 2 combines
    // both flips, which amounts to a half turn.
    f.frames = {
        {false, {{0, 0, 0, 0, true, false, false}}},
        {false, {{0, 0, 0, 0, false, true, false}}},
        {false, {{0, 0, 0, 0, true, true, false}}},
        {false, {{0, 0, 0, 0, false, false, true}}},
    };
    ExpectFrame(f, 0, Art(1, {"##......", "........", "........", "........", "#.......", "#.......",
                              "#.......", "#######."}));
    ExpectFrame(f, 1, Art(1, {".#######", ".......#", ".......#", ".......#", "........", "........",
                              "........", "......##"}));
    ExpectFrame(f, 2, Art(1, {"......##", "........", "........", "........", ".......#", ".......#",
                              ".......#", ".#######"}));
    // anticlockwise: the top row becomes the left column, read upwards
    ExpectFrame(f, 3, Art(1, {"........", "#.......", "#.......", "#.......", "#.......", "#.......",
                              "#......#", "####...#"}));
}

TEST(ZamV1Frames, QuarterTurnOfATallImage) {
    V1Picture tall = ZamV1BlankPicture(1, 2);
    tall.set(7, 0);   // top right
    tall.set(0, 15);  // bottom left
    // The turn swaps the sides, so the 8 x 16 image needs a frame of 16 x 8, two blocks by one.
    V1File f = Frame(2, 1);
    f.entries = {Definition(tall)};
    f.frames = {{false, {{0, 0, 0, 0, false, false, true}}}};
    // For a source 8 pixels wide, the turn takes (x, y) to (y, 7 - x). So (7, 0) lands at (0, 0)
    // and (0, 15) at (15, 7). Using the height in place of the width would put both pixels in the
    // wrong row.
    ExpectFrame(f, 0, Art(2, {"#...............", "................", "................",
                              "................", "................", "................",
                              "................", "...............#"}));
}

TEST(ZamV1Frames, PlacementsPartlyOutside) {
    // The uneven stripes make a shift visible: cutting off five columns leaves "###", while
    // keeping the first three leaves "#.#".
    const V1Picture stripes = ZamV1ArtPicture({"#.##.###", "#.##.###", "#.##.###", "#.##.###",
                                               "#.##.###", "#.##.###", "#.##.###", "#.##.###"});
    V1File f = Frame(2, 1);
    f.entries = {Definition(stripes)};
    // Whatever falls outside is clipped at the edge and must not wrap round to the other side or
    // into the next row.
    f.frames = {
        {false, {{0, 0, -5, 0}}},   // from the sixth column on
        {false, {{0, 0, 13, 0}}},   // W - 3: three columns
        {false, {{0, 0, 0, -6}}},   // two rows
        {false, {{0, 0, 127, 63}}}, // wholly outside
    };
    ExpectFrame(f, 0, Art(2, Rows("###.............")));
    ExpectFrame(f, 1, Art(2, Rows(".............#.#")));
    ExpectFrame(f, 2, Art(2, {"#.##.###........", "#.##.###........", "................",
                              "................", "................", "................",
                              "................", "................"}));
    // Two bytes by eight rows, all zero: a placement that misses the frame leaves it blank and
    // still decodes.
    ExpectFrame(f, 3, std::vector<std::uint8_t>(16, 0));
}

TEST(ZamV1Frames, RingInLayerOneCoversWhatLiesBeneath) {
    const V1Picture fill = ZamV1ArtPicture({"########", "########", "########", "########",
                                            "########", "########", "########", "########"});
    const V1Picture ring = ZamV1ArtPicture({"........", ".######.", ".#....#.", ".#....#.",
                                            ".#....#.", ".#....#.", ".######.", "........"});
    V1File f = Frame(1, 1, 2);
    f.entries = {Definition(fill), Definition(ring)};
    // Both frames place the ring after the fill. In layer 1 it clears what its mask covers before
    // its own pixels are drawn; in layer 0 it is merged with the fill and clears nothing.
    f.frames = {
        {false, {{0, 0, 0, 0}, {1, 1, 0, 0}}},
        {false, {{0, 0, 0, 0}, {1, 0, 0, 0}}},
    };
    // The ring occupies rows and columns 1 to 6. Its hole, rows and columns 2 to 5, belongs to the
    // mask although it has no pixels, so the fill vanishes there. The outermost rows and columns
    // lie outside the mask and keep the fill.
    ExpectFrame(f, 0, Art(1, {"########", "########", "##....##", "##....##", "##....##",
                              "##....##", "########", "########"}));
    ExpectFrame(f, 1, std::vector<std::uint8_t>(8, 0xFF));
}

TEST(ZamV1Frames, MaskSkipsColumnsWithoutPixels) {
    // Row 0 spans columns 0..7 but columns 1..6 hold no pixel: no mask there.
    const V1Picture bars = ZamV1ArtPicture({"#......#", "#......#", "........", "........",
                                            "........", "........", "........", "........"});
    const V1Picture fill = ZamV1ArtPicture({"########", "########", "########", "########",
                                            "########", "########", "########", "########"});
    V1File f = Frame(1, 1, 2);
    f.entries = {Definition(fill), Definition(bars)};
    f.frames = {{false, {{0, 0, 0, 0}, {1, 1, 0, 0}}}};
    // Being between the ends of a row is not enough; the column must hold a pixel too. The ring's
    // hole qualifies because columns 2 to 5 have pixels in rows 1 and 6. Here columns 1 to 6 are
    // empty, so the fill remains between the bars.
    ExpectFrame(f, 0, std::vector<std::uint8_t>(8, 0xFF));
}

TEST(ZamV1Frames, LayerCountAndInversion) {
    struct Case {
        int layerCount;
        bool invertFrame, invertAll;
        std::uint8_t expected;  // every byte of the 1 x 1-block frame
    };
    // kCorner's top row would be 0xFE in layer 0
    const Case cases[] = {
        {1, false, false, 0xFE}, {1, true, false, 0x01}, {1, false, true, 0x01},
        {1, true, true, 0xFE},   {0, false, false, 0x00}, {0, true, false, 0xFF},
        {0, false, true, 0xFF},  {0, true, true, 0x00},  {2, false, false, 0xFE},
    };
    // The two inversions act as an exclusive or, so setting both gives 0xFE back. With layer count
    // 0 the placement is not drawn, and inversion works on a blank frame: 0x00 or 0xFF.
    for (const Case& c : cases) {
        V1File f = Frame(1, 1, c.layerCount);
        f.invertAll = c.invertAll;
        f.entries = {Definition(kCorner)};
        f.frames = {{c.invertFrame, {{0, 0, 0, 0}}}};
        const auto frame = DecodeV1Frame(ZamV1Write(f), 0);
        // Has to stop the test on a wrong size, because the next line reads frame[0], the top row.
        ASSERT_EQ(frame.size(), 8u);
        EXPECT_EQ(frame[0], c.expected) << c.layerCount << c.invertFrame << c.invertAll;
    }
}

TEST(ZamV1Frames, ReferencesAndCumulativeUpdates) {
    V1File f = Frame(3, 1);
    // Three bits give the numbers 0 to 7. The highest is the end mark, which leaves 0 to 6 for
    // blocks, enough for the three used here.
    f.updateNumberBits = 3;
    f.entries = {
        Definition(ZamV1BlankPicture(3, 1)),
        Reference({Update(2, 1, BlockCoding::Raw)}),  // number 2, raw, end mark 7
        Reference({Update(0, 1, BlockCoding::Run)}),
        Reference({}, false),  // repeats the entry before it, update included
        Reference({}, false),
    };
    // Frame i shows entry i alone, so the chain of references can be followed one step at a time.
    for (int i = 0; i < 5; ++i) f.frames.push_back({false, {{i, 0, 0, 0}}});
    const auto row = [](std::string_view r) { return Art(3, Rows(r)); };
    ExpectFrame(f, 0, row("........................"));
    ExpectFrame(f, 1, row("................########"));
    // Block 2 was set by entry 1 and block 0 by entry 2. Both show, because a reference builds on
    // the state the previous entry left, not on the bare definition.
    ExpectFrame(f, 2, row("########........########"));
    ExpectFrame(f, 3, row("########........########"));
    ExpectFrame(f, 4, row("########........########"));
}

TEST(ZamV1Frames, ReferenceAfterSecondDefinitionStartsFromIt) {
    V1File f = Frame(2, 1);
    // With one bit, 0 is the sole usable block number and 1 is the end mark.
    f.updateNumberBits = 1;
    V1Picture full = ZamV1BlankPicture(2, 1);
    for (auto& p : full.pixels) p = 1;
    // Entry 1 clears block 0 of the full picture, leaving block 1 set. Entry 3 carries no updates
    // and must show the blank entry 2; had it started from entry 0 or 1, block 1 would still be
    // filled.
    f.entries = {Definition(full), Reference({Update(0, 0)}), Definition(ZamV1BlankPicture(2, 1)),
                 Reference({}, true)};
    f.frames = {{false, {{3, 0, 0, 0}}}};
    ExpectFrame(f, 0, std::vector<std::uint8_t>(16, 0));
}

TEST(ZamV1Frames, FrameIndexOutsideTheFileComposesNothing) {
    V1File f = Frame(1, 1);
    f.entries = {Definition(kCorner)};
    // Two frames make 0 and 1 the valid indices, so 2 is the first one outside.
    f.frames = {{false, {{0, 0, 0, 0}}}, {false, {}}};
    const auto bytes = ZamV1Write(f);
    // Shows that the file itself opens, so the result below is due to the index.
    ASSERT_EQ(DecodeWhole(bytes).headerResult, 1);
    // The buffer starts with a recognisable value, so that even a write of zeros would be noticed.
    std::vector<std::uint8_t> frame(8, 0x5A);
    EXPECT_EQ(DecodeFrame(bytes.data(), bytes.size(), frame.data(), frame.size(), 2), 2);
    EXPECT_EQ(frame, std::vector<std::uint8_t>(8, 0x5A));
}

}  // namespace
}  // namespace zamtest
