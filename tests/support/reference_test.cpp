// Hand-drawn expectations for the reference composer, one table per rule, so
// that the decoder is compared against something that was itself checked.
#include <gtest/gtest.h>

#include <string>

#include "zam_v1_reference.h"

namespace zamtest {
namespace {

// A frame buffer drawn as rows of '#' (set) and '.' (clear).
std::vector<std::uint8_t> FrameArt(std::initializer_list<std::string_view> rows) {
    // The first row fixes the width for the whole picture, and the check in the loop holds the
    // others to it. Because of the rounding down, a first row of 9 characters fails that check
    // too.
    const std::size_t bytesPerRow = rows.begin()->size() / 8;
    std::vector<std::uint8_t> bytes;
    for (std::string_view row : rows) {
        EXPECT_EQ(row.size(), bytesPerRow * 8) << "ragged art";
        for (std::size_t b = 0; b < bytesPerRow; ++b) {
            std::uint8_t byte = 0;
            for (int i = 0; i < 8; ++i) {
                // The leftmost character becomes the highest bit, so "######.." gives 0xFC and a
                // lone '#' at the right end gives 0x01.
                if (row[b * 8 + i] == '#') byte |= std::uint8_t(0x80 >> i);
            }
            bytes.push_back(byte);
        }
    }
    return bytes;
}

V1Picture Full(int blocksWide, int blocksHigh) {
    V1Picture picture = ZamV1BlankPicture(blocksWide, blocksHigh);
    picture.pixels.assign(picture.pixels.size(), 1);
    return picture;
}

// The letter has no symmetry: each flip and turn of it gives a different picture, so a case cannot
// pass with the wrong orientation.
const V1Picture LetterF = ZamV1ArtPicture({
    "######..",
    "#.......",
    "#.......",
    "####....",
    "#.......",
    "#.......",
    "#.......",
    "........",
});

struct Drawn {
    V1Picture picture;
    V1Placement placement;  // its entry is the index in the case's list
};

struct ComposeCase {
    const char* name;
    int widthBlocks;
    int heightBlocks;
    int layerCount;
    std::vector<Drawn> drawn;
    std::vector<std::uint8_t> expected;
};

// Gives every drawn picture an entry of its own in a one-frame file and composes frame 0. The
// fatal check guards the dereference after it; it leaves only this function, so the caller's loop
// still runs its remaining cases.
void ExpectComposes(const ComposeCase& c) {
    V1File file{.widthBlocks = c.widthBlocks, .heightBlocks = c.heightBlocks, .layerCount = c.layerCount};
    V1Frame frame;
    for (std::size_t i = 0; i < c.drawn.size(); ++i) {
        file.entries.push_back({.picture = c.drawn[i].picture});
        // The case is const and its placement carries no entry number, so a copy is completed with
        // the index of the entry just added.
        V1Placement placement = c.drawn[i].placement;
        placement.entry = int(i);
        frame.placements.push_back(placement);
    }
    file.frames = {frame};
    std::optional<std::vector<std::uint8_t>> got = ZamV1ReferenceFrame(file, 0);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.expected) << c.name;
}

// The inside is closed above and below: each of the six middle columns has a set pixel in row 0
// and in row 7, with clear ones between them.
const V1Picture Ring = ZamV1ArtPicture({
    "########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########",
});
// Open at the top: the six middle columns have only their bottom pixel, so no clear pixel lies
// between two set ones of the same column.
const V1Picture Cup = ZamV1ArtPicture({
    "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########",
});
// The case that uses this picture expects the black layer below to stay whole, in the columns
// between the dots as well.
const V1Picture TwoDots = ZamV1ArtPicture({"#......#", "", "", "", "", "", "", ""});

TEST(ZamV1Reference, MasksOfUpperLayers) {
    const std::vector<std::uint8_t> allBlack = FrameArt({
        "################", "################", "################", "################",
        "################", "################", "################", "################",
    });
    // At x = 4 the ring covers columns 4 to 11, and its clear inside is columns 5 to 10. That
    // leaves five black columns on either side of the hole.
    const std::vector<std::uint8_t> ringHole = FrameArt({
        "################", "#####......#####", "#####......#####", "#####......#####",
        "#####......#####", "#####......#####", "#####......#####", "################",
    });
    // The first two cases differ only in the ring's layer, which shows that clearing works between
    // layers and not within one. The last lists the ring before the full picture, yet expects the
    // hole, because layer 2 is composed after layer 1.
    const ComposeCase cases[] = {
        {"a ring in layer 1 clears its inside", 2, 1, 2,
         {{Full(2, 1), {.layer = 0}}, {Ring, {.layer = 1, .x = 4}}}, ringHole},
        {"the same ring in layer 0 leaves it filled", 2, 1, 2,
         {{Full(2, 1), {.layer = 0}}, {Ring, {.layer = 0, .x = 4}}}, allBlack},
        {"a cup covers only itself: its columns end at the bottom row", 2, 1, 2,
         {{Full(2, 1), {.layer = 0}}, {Cup, {.layer = 1, .x = 4}}}, allBlack},
        {"a column without set pixels is cleared entirely", 2, 1, 2,
         {{Full(2, 1), {.layer = 0}}, {TwoDots, {.layer = 1, .x = 4}}}, allBlack},
        {"layers go before entry order", 2, 1, 3,
         {{Ring, {.layer = 2, .x = 4}}, {Full(2, 1), {.layer = 1}}}, ringHole},
    };
    for (const ComposeCase& c : cases) ExpectComposes(c);
}

TEST(ZamV1Reference, TurnsMirrorsAndClips) {
    // The pixels sit at the top right and bottom left. A quarter turn anticlockwise takes (x, y)
    // of this 16 x 8 picture to (y, 15 - x), so (15, 0) goes to (0, 0) and (0, 7) goes to (7, 15).
    V1Picture corners = ZamV1BlankPicture(2, 1);
    corners.set(15, 0);
    corners.set(0, 7);
    // Turned, column c lands on row 23 - c: column 8 on row 15, column 0 on row 23, which is below
    // a frame of 16 rows, and column 20 on row 3, which the case nevertheless expects to be blank.
    V1Picture wide = ZamV1BlankPicture(3, 1);  // 24 x 8: columns 0, 8 and 20 filled
    for (int y = 0; y < 8; ++y) {
        wide.set(0, y);
        wide.set(8, y);
        wide.set(20, y);
    }
    // Every column and row has a different extent, so a clip that is off by one shows. At x = -5,
    // y = -2 the columns 5 to 7 remain, and column 5 keeps its rows 2 to 5 as frame rows 0 to 3.
    V1Picture staircase = ZamV1BlankPicture(1, 1);  // column q holds rows 0..q
    for (int q = 0; q < 8; ++q) {
        for (int r = 0; r <= q; ++r) staircase.set(q, r);
    }
    std::vector<std::uint8_t> empty16x16(32, 0);
    std::vector<std::uint8_t> wideTurned(32, 0);
    wideTurned[15 * 2] = 0xFF;  // only column 8 survives, as row 15

    // Order matters where a turn meets a flip: mirroring before turning would give another picture
    // than the one expected here. In the 16 x 8 case that keeps nothing, columns 0 to 7 would land
    // on rows 15 to 8, outside the frame, and columns 8 to 15 on rows 7 to 0, which are expected
    // clear too.
    const ComposeCase cases[] = {
        {"flip horizontal", 1, 1, 1, {{LetterF, {.flipHorizontal = true}}},
         FrameArt({"..######", ".......#", ".......#", "....####", ".......#", ".......#", ".......#", "........"})},
        {"flip vertical", 1, 1, 1, {{LetterF, {.flipVertical = true}}},
         FrameArt({"........", "#.......", "#.......", "#.......", "####....", "#.......", "#.......", "######.."})},
        {"both flips", 1, 1, 1, {{LetterF, {.flipVertical = true, .flipHorizontal = true}}},
         FrameArt({"........", ".......#", ".......#", ".......#", "....####", ".......#", ".......#", "..######"})},
        {"quarter turn anticlockwise", 1, 1, 1, {{LetterF, {.rotate = true}}},
         FrameArt({"........", "........", "#.......", "#.......", "#..#....", "#..#....", "#..#....", "#######."})},
        {"turn, then mirror", 1, 1, 1, {{LetterF, {.flipHorizontal = true, .rotate = true}}},
         FrameArt({"........", "........", ".......#", ".......#", "....#..#", "....#..#", "....#..#", ".#######"})},
        {"a wide image turns tall", 2, 2, 1, {{corners, {.rotate = true}}},
         FrameArt({"#...............", "................", "................", "................",
                   "................", "................", "................", "................",
                   "................", "................", "................", "................",
                   "................", "................", "................", ".......#........"})},
        {"turned wider than the frame is high: only the kept rows show", 2, 2, 1, {{wide, {.rotate = true}}},
         wideTurned},
        {"turned past the plane: nothing lands", 31, 15, 1, {{Full(31, 1), {.rotate = true}}},
         std::vector<std::uint8_t>(31 * 120, 0)},
        {"turned taller than the frame: nothing is kept", 2, 1, 1, {{Full(2, 1), {.rotate = true}}},
         std::vector<std::uint8_t>(16, 0)},
        {"clipped on every side", 2, 1, 1,
         {{staircase, {.x = -5, .y = -2}}, {staircase, {.x = 13, .y = 3}}},
         FrameArt({"###.............", "###.............", "###.............", "###..........###",
                   ".##...........##", "..#............#", "................", "................"})},
        {"placed wholly outside", 2, 2, 1,
         {{staircase, {.x = 16}}, {staircase, {.x = -8}}, {staircase, {.y = 16}}, {staircase, {.y = -8}}},
         empty16x16},
    };
    for (const ComposeCase& c : cases) ExpectComposes(c);
}

TEST(ZamV1Reference, InversionAndLayerCount) {
    const std::vector<std::uint8_t> f = FrameArt(
        {"######..", "#.......", "#.......", "####....", "#.......", "#.......", "#.......", "........"});
    std::vector<std::uint8_t> notF = f;
    for (auto& byte : notF) byte = std::uint8_t(~byte);
    const std::vector<std::uint8_t> clear(8, 0x00);
    const std::vector<std::uint8_t> set(8, 0xFF);
    // The expected bytes are held by reference, so the vectors must be declared before the table
    // and outlive it.
    struct Case {
        int layerCount;
        int layer;
        bool invertFrame;
        bool invertAll;
        const std::vector<std::uint8_t>& expected;
    };
    // The two inversions cancel each other when both are set. They also apply to a frame in which
    // nothing is drawn: with no layers the result is all clear or all set. A placement shows only
    // if its layer is below the layer count, so with two layers, layer 1 is drawn and layer 3 is
    // not.
    const Case cases[] = {
        {1, 0, false, false, f}, {1, 0, true, false, notF}, {1, 0, false, true, notF},
        {1, 0, true, true, f},   {0, 0, false, false, clear}, {0, 0, true, false, set},
        {0, 0, true, true, clear}, {2, 3, false, false, clear}, {2, 1, false, false, f},
    };
    for (const Case& c : cases) {
        V1File file{.invertAll = c.invertAll, .layerCount = c.layerCount};
        file.entries = {{.picture = LetterF}};
        file.frames = {{.invertFrame = c.invertFrame, .placements = {{.layer = c.layer}}}};
        // An empty optional is unequal to any vector, so a refused file fails here without a check
        // of its own.
        EXPECT_EQ(ZamV1ReferenceFrame(file, 0), c.expected)
            << "layers " << c.layerCount << " layer " << c.layer << " invert " << c.invertFrame
            << c.invertAll;
    }
}

TEST(ZamV1Reference, UpdatesAddUpAlongReferences) {
    V1Block black;
    black.fill(1);
    V1Block white{};
    V1Block dot{};
    dot[0] = 1;
    // Joins two blocks of 64 pixels, stored row by row, into a 16 x 8 picture. Index 9 is column 1
    // of row 1 in the left block and column 9 of row 1 for the right one.
    auto picture = [](const V1Block& left, const V1Block& right) {
        V1Picture p = ZamV1BlankPicture(2, 1);
        for (int i = 0; i < 64; ++i) {
            p.set(i % 8, i / 8, left[i]);
            p.set(8 + i % 8, i / 8, right[i]);
        }
        return p;
    };
    V1File file{.updateNumberBits = 2};
    // An entry without a definition starts from the result of the entry before it, so changes pile
    // up until the next definition. Entry 2 repeats entry 1, and entry 3 keeps the black left
    // block while replacing the right. Entry 4 updates block 0 twice and the later update wins.
    // Entry 5 has the flag but no updates and changes nothing.
    file.entries = {
        {.picture = picture(white, white)},
        {.definition = false, .updateFlag = true, .updates = {{0, black}}},
        {.definition = false},
        {.definition = false, .updateFlag = true, .updates = {{1, dot}}},
        {.definition = false, .updateFlag = true, .updates = {{0, white}, {0, dot}}},
        {.definition = false, .updateFlag = true},
        {.picture = picture(dot, black)},
        {.definition = false},
    };
    file.frames = {{}};
    const std::vector<V1Picture> expected = {
        picture(white, white), picture(black, white), picture(black, white), picture(black, dot),
        picture(dot, dot),     picture(dot, dot),     picture(dot, black),   picture(dot, black),
    };
    EXPECT_EQ(ZamV1ReferenceEntries(file), expected);
}

TEST(ZamV1Reference, RefusedFiles) {
    // A small valid file of one single-block picture placed once; each refused case departs from
    // it in one respect.
    auto base = [] {
        V1File file{.updateNumberBits = 3};
        file.entries = {{.picture = ZamV1BlankPicture(1, 1)}};
        file.frames = {{.placements = {{}}}};
        return file;
    };
    auto with = [&](auto change) {
        V1File file = base();
        change(file);
        return file;
    };
    // Without this check the refusals below would prove nothing, since the base itself might be
    // what is refused.
    ASSERT_TRUE(ZamV1ReferenceFrame(base(), 0));
    // The 1 x 13 picture has few blocks, so it is its height that is refused, while 17 x 8 makes
    // 136 blocks, over the 128 of the accepted 16 x 8. The update names block 1 of a picture that
    // has only block 0. The first case leaves entry 0 with no earlier picture to build on.
    const V1File refused[] = {
        with([](V1File& f) { f.entries[0] = {.definition = false}; }),
        with([](V1File& f) { f.entries[0].picture = ZamV1BlankPicture(1, 13); }),
        with([](V1File& f) { f.entries[0].picture = ZamV1BlankPicture(0, 1); }),
        with([](V1File& f) { f.entries[0].picture = ZamV1BlankPicture(17, 8); }),
        with([](V1File& f) { f.entries.push_back({.definition = false, .updateFlag = true, .updates = {{1}}}); }),
        with([](V1File& f) { f.entries.resize(21, {.definition = false}); }),
        with([](V1File& f) { f.frames.resize(21); }),
        with([](V1File& f) { f.widthBlocks = 0; }),
        with([](V1File& f) { f.heightBlocks = 0; }),
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_FALSE(ZamV1ReferenceFrame(refused[i], 0)) << "case " << i;
    }
    // 16 x 8 blocks is the largest picture by block count.
    EXPECT_TRUE(ZamV1ReferenceFrame(with([](V1File& f) { f.entries[0].picture = ZamV1BlankPicture(16, 8); }), 0));
}

}  // namespace
}  // namespace zamtest
