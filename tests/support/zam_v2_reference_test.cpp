// The version-2 reference composition on hand-computed frames: backgrounds,
// layers and covers, clipping, turns and mirrors, inversion, reference chains
// with patches, the image cache's limit and what preparation refuses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "zam_v2_reference.h"
#include "zam_v2_writer.h"

namespace zamtest {
namespace {

// A frame as rows of digits, for readable expectations.
std::vector<std::string> Rows(const V2FrameBytes& bytes, int width) {
    std::vector<std::string> rows;
    // Four pixels share a byte, so width must be a multiple of 4 and at least 4. Below 4 the
    // stride is 0 and the loop, which ends when y * stride reaches the buffer's size, would not
    // end on a filled buffer. An empty buffer gives no rows.
    const std::size_t stride = std::size_t(width / 4);
    for (std::size_t y = 0; y * stride < bytes.size(); ++y) {
        std::string row;
        // The first pixel of a byte sits in its top two bits, so the shift runs 6, 4, 2, 0 as x %
        // 4 goes 0 to 3. A byte 0x1B becomes "0123".
        for (int x = 0; x < width; ++x) row += char('0' + ((bytes[y * stride + std::size_t(x / 4)] >> (6 - 2 * (x % 4))) & 3));
        rows.push_back(row);
    }
    return rows;
}

// Unpacks one pixel the way Rows does, without checking the range. In a frame 24 wide, pixel (5,
// 2) is in byte 2 * 6 + 1 = 13 and is shifted down by 4.
int PixelAt(const V2FrameBytes& bytes, int width, int x, int y) {
    return (bytes[std::size_t(y) * (width / 4) + std::size_t(x / 4)] >> (6 - 2 * (x % 4))) & 3;
}

// Composes frame 0 after a fresh preparation, so nothing cached by an earlier call can affect it.
// A frame that fails is recorded without stopping the test, and the empty buffer returned in its
// place lets table-driven loops go on to the next case.
V2FrameBytes OnlyFrame(const V2File& file, std::uint8_t callerFill = 0) {
    const std::optional<V2FrameBytes> frame = ZamV2ReferenceFrame(file, 0, callerFill);
    if (!frame) ADD_FAILURE() << "frame 0 failed";
    return frame.value_or(V2FrameBytes{});
}

// A closed ring of 2s in one block, with zeros both inside it and in the corners outside. That is
// what separates the covers: an outline treats the two groups of zeros differently, a rectangle
// treats them alike. The picture is built once and shared by reference.
const V2Picture& Ring() {
    static const V2Picture ring = ZamV2ArtPicture({
        "..2222..",
        ".2....2.",
        "2......2",
        "2......2",
        "2......2",
        "2......2",
        ".2....2.",
        "..2222..",
    });
    return ring;
}

TEST(ZamV2Reference, Backgrounds) {
    struct Case {
        std::optional<int> background;
        bool invertFrame;
        std::uint8_t expected;
    };
    // Inversion turns each value v into 3 - v, so background 1 (0x55) becomes 2 (0xAA). It also
    // applies to pixels the frame did not write: 0x1B, holding 0 1 2 3, becomes 0xE4, holding 3 2
    // 1 0.
    const std::vector<Case> cases = {
        {std::nullopt, false, 0x00}, {0, false, 0x00}, {1, false, 0x55}, {2, false, 0xAA}, {3, false, 0xFF},
        // 4..255 leave what the caller put in the buffer (here 0x1B).
        {7, false, 0x1B}, {255, false, 0x1B}, {7, true, 0xE4}, {1, true, 0xAA},
    };
    for (const Case& c : cases) {
        V2File file{.width = 16, .height = 8};
        file.frames = {{.invertFrame = c.invertFrame, .background = c.background}};
        // 16 x 8 pixels take 4 * 8 = 32 bytes. The buffer starts as 0x1B in every case, so
        // backgrounds 0 to 3, and an absent one, must really overwrite it to match.
        EXPECT_EQ(OnlyFrame(file, 0x1B), V2FrameBytes(32, c.expected))
            << "background " << c.background.value_or(-1) << " inverted " << c.invertFrame;
    }
}

TEST(ZamV2Reference, LayerZeroReplacesUpperLayersCoverByMode) {
    struct Case {
        const char* what;
        int layer;
        V2Cover cover;
        std::vector<std::string> expected;
    };
    // The ring's full 8 x 8 square with its zeros written out. Over background 1, a 0 in the
    // result shows that the picture's zero pixel was drawn, and a 1 that it was left out.
    const std::vector<std::string> whole = {"00222200", "02000020", "20000002", "20000002",
                                            "20000002", "20000002", "02000020", "00222200"};
    const std::vector<Case> cases = {
        // Layer 0 replaces its whole rectangle, zeros included, whatever the cover.
        {"layer 0, outline", 0, V2Cover::Outline, whole},
        // The outline covers the ring and what it encloses; the corners
        // outside it keep the background.
        {"layer 1, outline", 1, V2Cover::Outline,
         {"11222211", "12000021", "20000002", "20000002", "20000002", "20000002", "12000021", "11222211"}},
        {"layer 1, rectangle", 1, V2Cover::Rectangle, whole},
        {"layer 1, value", 1, V2Cover::Value, whole},
    };
    for (const Case& c : cases) {
        // Two layers, so that the placement is drawn on layer 0 as well as on layer 1.
        V2File file{.width = 8, .height = 8, .layerCount = 2};
        file.entries = {ZamV2Definition(Ring(), c.cover)};
        // Background 1 occurs nowhere in the ring, so pixels that show through can be told from
        // pixels drawn as 0.
        file.frames = {{.background = 1, .placements = {{.image = 1, .layer = c.layer}}}};
        EXPECT_EQ(Rows(OnlyFrame(file), 8), c.expected) << c.what;
    }
}

TEST(ZamV2Reference, LayersInOrderAndOnlyBelowLayerCount) {
    const V2Picture flat3 = ZamV2BlankPicture(1, 1, 3);
    // A single pixel of value 1 at (3, 3). With the outline cover the zeros around it are not
    // drawn, so the 3s beneath stay visible.
    const V2Picture dot = ZamV2ArtPicture({"", "", "", "...1"});
    V2File file{.width = 16, .height = 8, .layerCount = 2};
    file.entries = {ZamV2Definition(flat3), ZamV2Definition(dot, V2Cover::Outline)};
    // Listed before the layer-0 image, the dot still lands on top of it; the
    // layer-2 placement is never drawn.
    file.frames = {{.placements = {{.image = 2, .layer = 1, .x = 2},
                                   {.image = 1, .layer = 0, .x = 2},
                                   {.image = 1, .layer = 2, .x = 8}}}};
    // The flat block covers columns 2 to 9, and the dot lands at column 2 + 3 = 5 of row 3. Had
    // the layer-2 placement been drawn, columns 10 to 15 would hold 3s too.
    const std::vector<std::string> rows = Rows(OnlyFrame(file), 16);
    EXPECT_EQ(rows[0], "0033333333000000");
    EXPECT_EQ(rows[3], "0033313333000000");

    // With no layers, none of the three placements is drawn and the background alone fills the
    // frame. It is changed to 2 so that the result differs from a buffer that was merely cleared.
    file.layerCount = 0;
    file.frames[0].background = 2;
    EXPECT_EQ(OnlyFrame(file), V2FrameBytes(32, 0xAA));
}

TEST(ZamV2Reference, ClippingAtBothEdges) {
    // Columns of values 1 2 3 1 2 3 1 2 in a 16 x 8 frame.
    V2Picture columns = ZamV2BlankPicture(1, 1);
    // The value depends on the column only, so a row of the frame shows which source column each
    // pixel came from. A shift that is off by one cannot pass.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) columns.set(x, y, std::uint8_t(x % 3 + 1));
    }
    struct Case {
        int x;
        int y;
        std::string row0;
        std::string row7;
    };
    // At x -5 the source columns 5, 6 and 7 remain, with values 3 1 2. At y -7 only the source's
    // last row is inside, on frame row 0; at y 7 only its first, on frame row 7. Placements wholly
    // outside draw nothing and do not fail the frame.
    const std::vector<Case> cases = {
        {-5, 0, "3120000000000000", "3120000000000000"},  // from the sixth column
        {10, 0, "0000000000123123", "0000000000123123"},  // its first six columns
        {16, 0, "0000000000000000", "0000000000000000"},
        {-8, 0, "0000000000000000", "0000000000000000"},
        {0, -7, "1231231200000000", "0000000000000000"},
        {4, 7, "0000000000000000", "0000123123120000"},
        {-255, 255, "0000000000000000", "0000000000000000"},
    };
    for (const Case& c : cases) {
        V2File file{.width = 16, .height = 8};
        file.entries = {ZamV2Definition(columns)};
        file.frames = {{.placements = {{.image = 1, .x = c.x, .y = c.y}}}};
        // Rows 0 and 7 are enough: the vertical shifts of 7 leave one visible row, which must be
        // one of these two.
        const std::vector<std::string> rows = Rows(OnlyFrame(file), 16);
        EXPECT_EQ(rows[0], c.row0) << "at " << c.x << ", " << c.y;
        EXPECT_EQ(rows[7], c.row7) << "at " << c.x << ", " << c.y;
    }
}

TEST(ZamV2Reference, TurnsAndMirrorsOfAWideImage) {
    // 16 x 8 with three marks; turned it is 8 wide and 16 high, a quarter
    // turn anticlockwise (source (x, y) goes to (y, 15 - x)), then mirrored.
    V2Picture wide = ZamV2BlankPicture(2, 1);
    // Marks with different values in three corners tell all eight combinations of turn and mirrors
    // apart.
    wide.set(0, 0, 1);
    wide.set(15, 0, 2);
    wide.set(0, 7, 3);
    struct Mark {
        int x;
        int y;
    };
    struct Case {
        bool rotate;
        bool flipHorizontal;
        bool flipVertical;
        Mark one, two, three;
    };
    // The turn comes before the mirrors. With rotate and flipHorizontal, mark one goes from (0, 0)
    // to (0, 15), then across the turned width of 8 to (7, 15). Mirroring first would put it at
    // (0, 0) instead.
    const std::vector<Case> cases = {
        {false, false, false, {0, 0}, {15, 0}, {0, 7}},
        {false, true, false, {15, 0}, {0, 0}, {15, 7}},
        {false, false, true, {0, 7}, {15, 7}, {0, 0}},
        {false, true, true, {15, 7}, {0, 7}, {15, 0}},
        {true, false, false, {0, 15}, {0, 0}, {7, 15}},
        {true, true, false, {7, 15}, {7, 0}, {0, 15}},
        {true, false, true, {0, 0}, {0, 15}, {7, 0}},
        {true, true, true, {7, 0}, {7, 15}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Wide enough for both shapes at x 4: unturned, the image covers columns 4 to 19, turned,
        // columns 4 to 11. No mark is lost by clipping, and the full height of 16 is used when
        // turned.
        V2File file{.width = 24, .height = 16};
        file.entries = {ZamV2Definition(wide)};
        // Placed at x 4 so that a turned image's right edge is inside the frame.
        file.frames = {{.background = 0,
                        .placements = {{.image = 1, .x = 4, .flipHorizontal = c.flipHorizontal,
                                        .flipVertical = c.flipVertical, .rotate = c.rotate}}}};
        const V2FrameBytes frame = OnlyFrame(file);
        const std::string what = std::string(c.rotate ? "rotate " : "") + (c.flipHorizontal ? "horizontal " : "") +
                                 (c.flipVertical ? "vertical" : "");
        EXPECT_EQ(PixelAt(frame, 24, 4 + c.one.x, c.one.y), 1) << what;
        EXPECT_EQ(PixelAt(frame, 24, 4 + c.two.x, c.two.y), 2) << what;
        EXPECT_EQ(PixelAt(frame, 24, 4 + c.three.x, c.three.y), 3) << what;
        // Counting the nonzero pixels of the whole frame catches marks drawn twice or stray
        // pixels, which the three checks above would miss.
        int marks = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) marks += PixelAt(frame, 24, x, y) != 0;
        }
        EXPECT_EQ(marks, 3) << what;
    }
}

TEST(ZamV2Reference, InversionByFrameAndFile) {
    struct Case {
        int invertAll;
        bool invertFrame;
        std::uint8_t expected;
    };
    // With invertAll 0 the frame's own flag decides. With 1 the flag is reversed, so two
    // inversions cancel and 1 stays 1 (0x55). With 2 nothing is inverted, even when the frame asks
    // for it.
    const std::vector<Case> cases = {
        {0, false, 0x55}, {0, true, 0xAA}, {1, false, 0xAA}, {1, true, 0x55}, {2, false, 0x55}, {2, true, 0x55},
    };
    for (const Case& c : cases) {
        V2File file{.width = 8, .height = 8, .invertAll = c.invertAll};
        file.frames = {{.invertFrame = c.invertFrame, .background = 1}};
        EXPECT_EQ(OnlyFrame(file), V2FrameBytes(16, c.expected)) << c.invertAll << " " << c.invertFrame;
    }
}

TEST(ZamV2Reference, FrameSizeFromTheSizeBytes) {
    struct Case {
        int width;
        int height;
        // Bytes per row times rows. A width of 100 drops to 96 pixels, which is 24 bytes a row; a
        // width of 7 drops to 0, which stands for 256 pixels, or 64 bytes a row.
        std::size_t bytes;
    };
    // Low three bits dropped; a byte below 8 (and 0, written for 256) is 256 pixels.
    const std::vector<Case> cases = {{100, 8, 24 * 8}, {256, 8, 64 * 8}, {7, 16, 64 * 16}, {8, 0, 2 * 256}};
    for (const Case& c : cases) {
        V2File file{.width = c.width, .height = c.height};
        // One frame without background or placements is enough, since the buffer's size comes from
        // the header alone.
        file.frames = {{}};
        EXPECT_EQ(OnlyFrame(file).size(), c.bytes) << c.width << " x " << c.height;
    }
}

TEST(ZamV2Reference, ReferenceChainsAddTheirPatchesFromTheRoot) {
    // Two by two blocks numbered 0 1 / 2 3. Each later picture starts as a copy of the one before,
    // so each link of the chain changes only its own blocks.
    const V2Picture base = ZamV2BlankPicture(2, 2, 1);
    V2Picture first = base;  // block 0 becomes 2
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) first.set(x, y, 2);
    }
    V2Picture second = first;  // then blocks 2 and 3 (the bottom row) become 3
    for (int y = 8; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) second.set(x, y, 3);
    }
    V2File file{.width = 16, .height = 16};
    file.entries = {
        ZamV2Definition(base, V2Cover::Rectangle, true),       // 1
        ZamV2Becoming(1, base, first, true),                   // 2
        ZamV2Becoming(2, first, second),                       // 3
        {.reference = true, .refNumber = 3},                   // 4: draws as 3
        {.reference = true, .refNumber = 4, .hasPatches = true,  // 5: a patch outside the image
         .patches = {{.a = 3, .b = 4, .picture = ZamV2BlankPicture(1, 1)}}},
        {.reference = true, .refNumber = 1, .hasPatches = true},  // 6: an empty patch list
    };
    // Entry 3 is meant to add a single patch that spans two blocks. If the writer split the change
    // in two, the case of a patch wider than one block would go untested here.
    ASSERT_EQ(file.entries[2].patches.size(), 1u);  // blocks 2..3 in one patch
    // Frame i - 1 draws entry i alone, so a failing entry shows up in exactly one frame.
    for (int image = 1; image <= 6; ++image) file.frames.push_back({.placements = {{.image = image}}});

    // The entries are checked as pictures before any frame is composed, which separates an error
    // in resolving references from one in drawing.
    const std::vector<std::optional<V2Picture>> pictures = ZamV2ReferenceEntries(file);
    EXPECT_EQ(pictures[0], base);
    EXPECT_EQ(pictures[1], first);
    EXPECT_EQ(pictures[2], second);
    EXPECT_EQ(pictures[3], second);
    // Entry 5 asks for blocks 3 to 4, but the image ends at block 3. The whole entry is
    // undrawable, although the chain below it is sound.
    EXPECT_FALSE(pictures[4]);
    EXPECT_EQ(pictures[5], base);

    const auto frames = ZamV2ReferenceFrames(file);
    ASSERT_TRUE(frames);
    // Frame 3 draws entry 4, which has no patches itself and gets its pixels through 4, 3, 2 and
    // 1. Its top row shows the patch of entry 2, its bottom row the patch of entry 3.
    const std::vector<std::string> rows = Rows(*(*frames)[3], 16);
    EXPECT_EQ(rows[0], "2222222211111111");
    EXPECT_EQ(rows[15], "3333333333333333");
    // Only the frame that draws the bad patch fails.
    EXPECT_TRUE((*frames)[2]);
    EXPECT_FALSE((*frames)[4]);
    EXPECT_TRUE((*frames)[5]);
}

TEST(ZamV2Reference, PatchesMustBeRectanglesInsideTheImage) {
    // Image 3 x 2 blocks: block numbers 0 1 2 / 3 4 5.
    struct Case {
        int a;
        int b;
        bool drawn;
    };
    // A block number n lies in column n % 3 and row n / 3. Patch 1..5 goes from column 1, row 0 to
    // column 2, row 1, a 2 x 2 rectangle. Patch 2..3 goes from column 2 to column 0, so it is
    // none, even though 3 is above 2.
    const std::vector<Case> cases = {
        {0, 5, true}, {4, 4, true}, {1, 5, true}, {5, 5, true},
        {2, 1, false},  // b below a
        {2, 3, false},  // b's column left of a's
        {0, 6, false},  // b past the last block
    };
    for (const Case& c : cases) {
        V2File file{.width = 24, .height = 16};
        V2Entry patched{.reference = true, .refNumber = 1, .hasPatches = true};
        // Zero bits are an all-0 code of any size.
        patched.patches = {{.a = c.a, .b = c.b, .coded = std::vector<std::uint8_t>(64, 0)}};
        file.entries = {ZamV2Definition(ZamV2BlankPicture(3, 2, 1)), patched};
        // Frame 0 draws the definition alone and must succeed in every case: a bad patch fails the
        // frames that draw it, not the file.
        file.frames = {{.placements = {{.image = 1}}}, {.placements = {{.image = 2}}}};
        const auto frames = ZamV2ReferenceFrames(file);
        ASSERT_TRUE(frames);
        EXPECT_TRUE((*frames)[0]) << c.a << ".." << c.b;
        EXPECT_EQ((*frames)[1].has_value(), c.drawn) << c.a << ".." << c.b;
    }
    // An image 0 blocks wide has no valid patch at all.
    V2File empty{.width = 8, .height = 8};
    // With no columns, no block number lies inside the image. The empty image itself still draws,
    // as a picture without pixels.
    empty.entries = {ZamV2Definition(ZamV2BlankPicture(0, 1)),
                     {.reference = true, .refNumber = 1, .hasPatches = true,
                      .patches = {{.coded = std::vector<std::uint8_t>{0, 0}}}}};
    empty.frames = {{.placements = {{.image = 1}}}, {.placements = {{.image = 2}}}};
    const auto frames = ZamV2ReferenceFrames(empty);
    ASSERT_TRUE(frames);
    EXPECT_TRUE((*frames)[0]);
    EXPECT_FALSE((*frames)[1]);
}

TEST(ZamV2Reference, TheImageCacheFailsWhenFull) {
    // Sixteen kept 16 x 16-block images fill 16 x 4096 = 65,536 bytes: the
    // sixteenth reaches the limit and fails, again whenever it is drawn, while
    // the images already kept still draw.
    V2File file{.width = 128, .height = 128};
    // Each image has 256 blocks of 16 bytes, hence 4096. Fifteen of them take 61,440 bytes, and
    // the sixteenth brings the fill to exactly 65,536, which already counts as full.
    for (int i = 0; i < 16; ++i) file.entries.push_back(ZamV2Definition(ZamV2BlankPicture(16, 16, 1), V2Cover::Rectangle, true));
    for (int i = 1; i <= 16; ++i) file.frames.push_back({.placements = {{.image = i}}});
    // Two more frames after the failure: one draws the refused image again, the other two images
    // that were kept before it. Their order matters, because the cache carries over from frame to
    // frame.
    file.frames.push_back({.placements = {{.image = 16}}});
    file.frames.push_back({.placements = {{.image = 1}, {.image = 15}}});

    auto frames = ZamV2ReferenceFrames(file);
    ASSERT_TRUE(frames);
    for (int f = 0; f < 15; ++f) EXPECT_TRUE((*frames)[std::size_t(f)]) << f;
    EXPECT_FALSE((*frames)[15]);
    EXPECT_FALSE((*frames)[16]);
    EXPECT_TRUE((*frames)[17]);
    // Decoded on its own, the sixteenth fits.
    EXPECT_TRUE(ZamV2ReferenceFrame(file, 15));

    // Without keep nothing is cached and nothing fails.
    for (V2Entry& entry : file.entries) entry.keep = false;
    // The earlier result is replaced by a new run with its own preparation, so the full cache
    // above has no effect on it.
    frames = ZamV2ReferenceFrames(file);
    for (const auto& frame : *frames) EXPECT_TRUE(frame);

    // A kept patch costs 2 + 16 x (b - a + 1): patch 0..15 of a 16-wide image
    // costs 258 bytes. Fifteen kept images (61,440) and fifteen such patches
    // (3,870) stay below the limit; one more patch reaches it.
    V2File patched{.width = 128, .height = 128};
    for (int i = 0; i < 15; ++i) patched.entries.push_back(ZamV2Definition(ZamV2BlankPicture(16, 16, 1), V2Cover::Rectangle, true));
    // Refers to entry 1, which frame 0 has already kept, so drawing this entry adds only the cost
    // of its patches.
    V2Entry reference{.keep = true, .reference = true, .refNumber = 1, .hasPatches = true};
    // Sixteen patches of 258 bytes are 4128, and 61,440 + 4128 = 65,568 passes the limit. With
    // fifteen the total is 65,310, which still fits.
    for (int i = 0; i < 16; ++i) reference.patches.push_back({.a = 0, .b = 15, .picture = ZamV2BlankPicture(16, 1, 2)});
    patched.entries.push_back(reference);
    for (int i = 1; i <= 16; ++i) patched.frames.push_back({.placements = {{.image = i}}});
    frames = ZamV2ReferenceFrames(patched);
    EXPECT_TRUE((*frames)[14]);
    EXPECT_FALSE((*frames)[15]);
    reference.patches.pop_back();
    // The file holds its own copy of the entry, so the shortened patch list has to be stored back
    // before the file is composed again.
    patched.entries.back() = reference;
    frames = ZamV2ReferenceFrames(patched);
    EXPECT_TRUE((*frames)[15]);
}

TEST(ZamV2Reference, CodingOtherThanOneLeavesDefinitionsBlankButDecodesPatches) {
    // The picture is all 3s, so any 3 in the frame would show that the definition had been decoded
    // in spite of coding 0.
    const V2Picture base = ZamV2BlankPicture(2, 1, 3);
    V2File file{.width = 16, .height = 8, .coding = 0};
    file.entries = {ZamV2Definition(base),
                    {.reference = true, .refNumber = 1, .hasPatches = true,
                     .patches = {{.a = 1, .b = 1, .picture = ZamV2BlankPicture(1, 1, 2)}}}};
    file.frames = {{.background = 1, .placements = {{.image = 2}}}};
    // The left block is 0, neither the picture's 3 nor the background's 1: the blank definition is
    // still drawn over the background. The right block is the patch's 2.
    EXPECT_EQ(Rows(OnlyFrame(file), 16)[0], "0000000022222222");
}

TEST(ZamV2Reference, CodedBytesInPlaceOfAPicture) {
    const std::vector<std::uint8_t> coded = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F, 0xF0};
    V2File file{.width = 8, .height = 8};
    file.entries = {{.picture = ZamV2BlankPicture(1, 1), .coded = coded}};
    file.frames = {{.placements = {{.image = 1}}}};
    // The picture given beside coded bytes supplies only the size, here one block. Decoding the
    // same bytes directly gives the pixels the frame must show. The bytes have to hold both planes
    // in full, or the frame would fail.
    const V2Picture decoded = ZamV2ReferenceDecodeImage(coded, 1, 1).picture;
    V2File plain = file;
    plain.entries = {ZamV2Definition(decoded)};
    EXPECT_EQ(OnlyFrame(file), OnlyFrame(plain));
}

TEST(ZamV2Reference, WhatPreparationRefuses) {
    const V2Picture block = ZamV2BlankPicture(1, 1);
    const V2Frame drawsOne{.placements = {{.image = 1}}};
    // Builds a new accepted file for each case, so that the one change a case makes is the only
    // possible reason for a refusal.
    auto valid = [&] {
        V2File file{.width = 8, .height = 8};
        file.entries = {ZamV2Definition(block)};
        file.frames = {drawsOne};
        return file;
    };
    struct Case {
        const char* what;
        bool accepted;
        V2File file;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, bool accepted, auto change) {
        V2File file = valid();
        change(file);
        cases.push_back({what, accepted, file});
    };
    add("valid", true, [](V2File&) {});
    // The selectors are tested on both sides of each change: 7 is accepted and 8 refused, 247
    // accepted and 248 refused.
    add("selector 7", true, [](V2File& f) { f.versionByte = 7; });
    add("selector 232", true, [](V2File& f) { f.versionByte = 232; });
    add("selector 247", true, [](V2File& f) { f.versionByte = 247; });
    add("selector 8 is version 1", false, [](V2File& f) { f.versionByte = 8; });
    add("selector 248", false, [](V2File& f) { f.versionByte = 248; });
    // The frame list has to change along with the table. The valid file's frame draws image 1,
    // which would name no entry once the table is empty.
    add("no images", true, [](V2File& f) { f.entries.clear(), f.frames = {{.background = 1}}; });
    add("no frames", false, [](V2File& f) { f.frames.clear(); });
    add("20 frames", true, [&](V2File& f) { f.frames.assign(20, drawsOne); });
    add("21 frames", false, [&](V2File& f) { f.frames.assign(21, drawsOne); });
    add("8 bits per pixel", false, [](V2File& f) { f.bitsPerPixel = 8; });
    add("1 bit per pixel", false, [](V2File& f) { f.bitsPerPixel = 1; });
    add("50 images", true, [&](V2File& f) { f.entries.assign(50, ZamV2Definition(block)); });
    add("51 images", false, [&](V2File& f) { f.entries.assign(51, ZamV2Definition(block)); });
    // The cast makes values the enumeration's accepted range 0..2 does not include, as bytes in a
    // file could.
    add("cover mode 3", false, [](V2File& f) { f.entries[0].cover = V2Cover(3); });
    add("cover mode 7", false, [](V2File& f) { f.entries[0].cover = V2Cover(7); });
    add("16 x 16 blocks", true, [](V2File& f) { f.entries[0].picture = ZamV2BlankPicture(16, 16); });
    add("17 blocks wide", false, [](V2File& f) { f.entries[0].picture = ZamV2BlankPicture(17, 1); });
    add("17 blocks high", false, [](V2File& f) { f.entries[0].picture = ZamV2BlankPicture(1, 17); });
    add("reference to the entry before", true,
        [](V2File& f) { f.entries.push_back({.reference = true, .refNumber = 1}); });
    add("refNumber 0", false, [](V2File& f) { f.entries.push_back({.reference = true, .refNumber = 0}); });
    // The added entry is number 2, so refNumber 2 names itself. Since only earlier entries are
    // allowed, following a chain must end, and its first entry must be a definition.
    add("reference to itself", false, [](V2File& f) { f.entries.push_back({.reference = true, .refNumber = 2}); });
    add("entry 1 a reference", false, [](V2File& f) { f.entries[0] = {.reference = true, .refNumber = 1}; });
    // The bad placement is in a second frame, after a valid one, so preparation has to look at
    // every frame list and not just the first.
    add("image number 0", false, [](V2File& f) { f.frames.push_back({.placements = {{.image = 0}}}); });
    add("image number past the table", false,
        [](V2File& f) { f.frames.push_back({.placements = {{.image = 2, .layer = 9}}}); });
    add("50 placements", true, [](V2File& f) { f.frames[0].placements.assign(50, {.image = 1}); });
    add("51 placements", false, [](V2File& f) { f.frames[0].placements.assign(51, {.image = 1}); });
    for (const Case& c : cases) {
        EXPECT_EQ(ZamV2ReferenceAccepted(c.file), c.accepted) << c.what;
        // Composing must refuse exactly the files that the acceptance check refuses; testing both
        // keeps the two from drifting apart.
        EXPECT_EQ(ZamV2ReferenceFrames(c.file).has_value(), c.accepted) << c.what;
    }
}

// Random files of every feature: definitions of every cover mode, kept or
// not; references with and without patches, in chains; placements turned,
// mirrored and partly outside the frame; backgrounds, inversion, layers.
V2File RandomFile(std::mt19937& random) {
    // Gives 0 to n - 1. n must be above 0, since it is the divisor.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto picture = [&](int blocksWide, int blocksHigh) {
        V2Picture p = ZamV2BlankPicture(blocksWide, blocksHigh);
        const int kind = pick(3);
        // The kind is chosen once per picture: noise, mostly zeros with about one pixel in twenty
        // picked at random, or solid 2. Together they give the coder short runs, long runs with
        // breaks, and no breaks at all.
        for (std::uint8_t& v : p.pixels) v = std::uint8_t(kind == 0 ? pick(4) : kind == 1 ? (pick(20) ? 0 : pick(4)) : 2);
        return p;
    };
    V2File file{.width = 8 * (1 + pick(20)), .height = 8 * (1 + pick(20)), .invertAll = pick(3),
                .delay = pick(128), .perFrameDelays = pick(2) == 0, .layerCount = pick(4), .playOnce = pick(2) == 0};
    const int entries = 1 + pick(6);
    for (int e = 0; e < entries; ++e) {
        // The first entry is always a definition, and refNumber is 1 to e, so it names an entry
        // already in the list. This keeps every random file acceptable.
        if (e > 0 && pick(2)) {
            V2Entry reference{.keep = pick(2) == 0, .reference = true, .refNumber = 1 + pick(e)};
            // Patches are numbered in blocks of the root definition, so its size is needed first.
            // Each step goes to an earlier entry, so the walk ends.
            std::size_t root = std::size_t(reference.refNumber - 1);
            while (file.entries[root].reference) root = std::size_t(file.entries[root].refNumber - 1);
            const int A = file.entries[root].picture.blocksWide;
            const int B = file.entries[root].picture.blocksHigh;
            reference.hasPatches = pick(3) != 0;
            for (int k = reference.hasPatches ? pick(3) : 0; k > 0; --k) {
                // The far corner is picked from the near corner onwards, so the patch is a
                // rectangle inside the image. With A = 6 and c0 = 2, c1 is 2 to 5. Every random
                // patch is therefore drawable.
                const int c0 = pick(A), r0 = pick(B);
                const int c1 = c0 + pick(A - c0), r1 = r0 + pick(B - r0);
                reference.patches.push_back(
                    {.a = r0 * A + c0, .b = r1 * A + c1, .picture = picture(c1 - c0 + 1, r1 - r0 + 1)});
            }
            file.entries.push_back(reference);
        } else {
            V2Entry definition = ZamV2Definition(picture(1 + pick(6), 1 + pick(6)), V2Cover(pick(3)), pick(2) == 0);
            definition.coverValue = pick(256);
            file.entries.push_back(definition);
        }
    }
    for (int f = 1 + pick(4); f > 0; --f) {
        V2Frame frame{.invertFrame = pick(2) == 0, .delay = pick(256)};
        // Half the frames have no background. The others take 0 to 5, where 4 and 5 leave the
        // caller's buffer as it is.
        if (pick(2)) frame.background = pick(6);
        for (int k = pick(5); k > 0; --k) {
            // Positions run from -40 to 79 while images are 8 to 48 pixels a side, so placements
            // may be whole, clipped or entirely outside the frame.
            frame.placements.push_back({.image = 1 + pick(entries), .layer = pick(4), .x = pick(120) - 40,
                                        .y = pick(120) - 40, .flipHorizontal = pick(2) == 0,
                                        .flipVertical = pick(2) == 0, .rotate = pick(2) == 0});
        }
        file.frames.push_back(frame);
    }
    return file;
}

TEST(ZamV2Reference, ParsedBytesComposeAsTheirDescription) {
    // The fixed seed makes the same build produce the same files again, so the trial number in a
    // failure message is enough to find the file.
    std::mt19937 random(314);
    for (int trial = 0; trial < 500; ++trial) {
        const V2File file = RandomFile(random);
        const std::vector<std::uint8_t> bytes = ZamV2Write(file);
        const std::optional<V2File> parsed = ZamV2ReferenceParse(bytes);
        ASSERT_TRUE(parsed) << trial;
        std::vector<std::uint8_t> header;
        // Writing the parsed description's header again must give the file's first bytes, which
        // checks the header fields that leave no trace in the frames.
        ZamV2PutHeader(header, *parsed);
        EXPECT_EQ(header, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(header.size())));
        EXPECT_EQ(parsed->perFrameDelays, file.perFrameDelays);
        // Without per-frame delays the file does not carry the described delay, and the parsed
        // frame has 1 instead.
        EXPECT_EQ(parsed->frames.back().delay, file.perFrameDelays ? file.frames.back().delay : 1);
        // The two descriptions differ in form: the parsed one holds coded bytes up to the end of
        // the file, the original holds pictures. Comparing the optionals also requires the same
        // frames to fail in both.
        EXPECT_EQ(ZamV2ReferenceFrames(*parsed), ZamV2ReferenceFrames(file)) << trial;
    }
}

TEST(ZamV2Reference, EveryTruncationIsRefused) {
    // The frame lists come last and must be whole, so a file cut anywhere
    // cannot be prepared, whatever its images.
    std::mt19937 random(2718);
    for (int trial = 0; trial < 40; ++trial) {
        const std::vector<std::uint8_t> bytes = ZamV2Write(RandomFile(random));
        // The uncut file must parse, or the refusals below would prove nothing about the cuts.
        ASSERT_TRUE(ZamV2ReferenceParse(bytes));
        // Covers each length from 0 to one byte short of the whole, so cuts fall inside the
        // header, the table, the codes and the frame lists.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
            EXPECT_FALSE(ZamV2ReferenceParse(part)) << trial << " cut at " << cut;
        }
    }
}

TEST(ZamV2Reference, CodesAreReadPastTheirAnnouncedLength) {
    // A definition announcing 0 coded bytes is decoded from the bytes that
    // follow it anyway: here its frame list 00 01 01 00 00 00 00, whose first
    // 14 bits are the zero code words of two all-0 planes.
    V2File file{.width = 8, .height = 8};
    file.entries = {{.picture = ZamV2BlankPicture(1, 1), .coded = std::vector<std::uint8_t>{}}};
    file.frames = {{.placements = {{.image = 1}}}};
    const std::optional<V2File> parsed = ZamV2ReferenceParse(ZamV2Write(file));
    ASSERT_TRUE(parsed);
    // Parsed entries carry bytes in place of pixels, and their presence must be settled before
    // they are dereferenced below.
    ASSERT_TRUE(parsed->entries[0].coded);
    // The bytes run to the end of the file and not to the announced length of 0, which is what
    // lets the decoder find its 14 bits here.
    EXPECT_EQ(*parsed->entries[0].coded, (std::vector<std::uint8_t>{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(ZamV2ReferenceFrame(*parsed, 0), V2FrameBytes(16, 0x00));
}

TEST(ZamV2Reference, ParseRefusesWhatCannotBeRead) {
    V2File file{.width = 16, .height = 8};
    file.entries = {ZamV2Definition(ZamV2BlankPicture(1, 1, 2))};
    file.frames = {{.placements = {{.image = 1}}}};
    const std::vector<std::uint8_t> bytes = ZamV2Write(file);
    ASSERT_TRUE(ZamV2ReferenceParse(bytes));
    // Sets one byte in a copy and tells whether the result still parses. The shared bytes stay
    // intact, so each check below differs from the valid file in a single place.
    auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> copy = bytes;
        copy[at] = value;
        return ZamV2ReferenceParse(copy).has_value();
    };
    EXPECT_FALSE(changed(0, 'X'));
    EXPECT_FALSE(changed(3, 8));     // version 1
    EXPECT_FALSE(changed(9, 0));     // no frames
    EXPECT_FALSE(changed(17, 2));    // a second entry past the frame list
    EXPECT_FALSE(changed(22, 0xFF));  // a coded length past the end
    EXPECT_TRUE(changed(15, 8));     // 8 bits per pixel reads, and is refused later
    // Reading and accepting are separate steps: the parser returns a description with 8 bits per
    // pixel, and the acceptance check is what refuses it. The copy is made again here because
    // changed returns only whether parsing succeeded.
    EXPECT_FALSE(ZamV2ReferenceAccepted(*ZamV2ReferenceParse([&] {
        std::vector<std::uint8_t> copy = bytes;
        copy[15] = 8;
        return copy;
    }())));
}

}  // namespace
}  // namespace zamtest
