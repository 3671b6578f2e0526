// Rendering version-2 frames: backgrounds, replacing in layer 0, covering
// through masks above it, clipping, turns and mirrors, inversion.
#include <gtest/gtest.h>

#include <string>

#include "decode_helpers.h"
#include "zam/zam_v2_transform.h"
#include "zam_v2_bytes.h"
#include "zam_v2_writer.h"

namespace zamtest {
namespace {

// The frame as rows of digits, for comparing with art.
std::vector<std::string> Rows(const Bytes& frame, int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) row += static_cast<char>('0' + V2FramePixel(frame, width, x, y));
        rows.push_back(row);
    }
    return rows;
}

// The one frame of f, decoded.
Bytes OnlyFrame(const V2File& f) {
    const DecodedFile d = DecodeWhole(ZamV2Write(f));
    EXPECT_EQ(d.frames.size(), 1u);
    return d.frames.empty() ? Bytes{} : d.frames[0];
}

V2File FileOf(int width, int height, int layers, std::vector<V2Entry> entries, V2Frame frame) {
    V2File f;
    f.width = width;
    f.height = height;
    f.layerCount = layers;
    f.entries = std::move(entries);
    f.frames = {std::move(frame)};
    return f;
}

V2Placement At(int image, int layer, int x, int y) {
    V2Placement p;
    p.image = image;
    p.layer = layer;
    p.x = x;
    p.y = y;
    return p;
}

TEST(ZamV2Render, LayerZeroReplacesItsWholeRectangle) {
    // Zero pixels of the image replace the background too.
    const V2Picture picture = ZamV2ArtPicture({"1.2.3", "", "", "", "", "", "", ".......3"});
    V2Frame frame;
    frame.background = 3;
    frame.placements = {At(1, 0, 8, 0)};
    const Bytes out = OnlyFrame(FileOf(24, 8, 1, {ZamV2Definition(picture)}, frame));
    const std::vector<std::string> expected = {
        "333333331020300033333333", "333333330000000033333333", "333333330000000033333333", "333333330000000033333333",
        "333333330000000033333333", "333333330000000033333333", "333333330000000033333333", "333333330000000333333333",
    };
    EXPECT_EQ(Rows(out, 24, 8), expected);
}

TEST(ZamV2Render, UpperLayersCoverByTheirMode) {
    // Over a layer-0 area of 1s: a ring drawn with cover -1 covers only
    // within its outline (its zero inside included); with -2 or a cover
    // value its whole rectangle.
    const V2Picture ring = ZamV2ArtPicture({
        "........", "..2222..", ".2....2.", ".2..3.2.", ".2....2.", ".2....2.", "..2222..", "........"});
    const std::vector<std::string> outline = {
        "11111111", "11222211", "12000021", "12003021", "12000021", "12000021", "11222211", "11111111"};
    const std::vector<std::string> rectangle = {
        "00000000", "00222200", "02000020", "02003020", "02000020", "02000020", "00222200", "00000000"};
    struct Case {
        V2Cover cover;
        const std::vector<std::string>* expected;
    };
    for (const Case& c : {Case{V2Cover::Outline, &outline}, Case{V2Cover::Rectangle, &rectangle},
                          Case{V2Cover::Value, &rectangle}}) {
        V2Frame frame;
        frame.placements = {At(2, 1, 0, 0), At(1, 0, 0, 0)};  // listed out of layer order
        const V2File f = FileOf(8, 8, 2, {ZamV2Definition(ZamV2BlankPicture(1, 1, 1)), ZamV2Definition(ring, c.cover)},
                                frame);
        EXPECT_EQ(Rows(OnlyFrame(f), 8, 8), *c.expected) << static_cast<int>(c.cover);
    }
}

TEST(ZamV2Render, MaskColumnWithoutPixelsIsClearedEntirely) {
    // Row 2 spans from column 0 to 7, but columns 1..6 hold nothing: they
    // keep the layer below.
    const V2Picture bar = ZamV2ArtPicture({"", "", "3......3"});
    V2Frame frame;
    frame.placements = {At(1, 0, 0, 0), At(2, 1, 0, 0)};
    const V2File f =
        FileOf(8, 8, 2, {ZamV2Definition(ZamV2BlankPicture(1, 1, 1)), ZamV2Definition(bar, V2Cover::Outline)}, frame);
    const std::vector<std::string> rows = Rows(OnlyFrame(f), 8, 8);
    EXPECT_EQ(rows[2], "31111113");
    EXPECT_EQ(rows[0], "11111111");
}

TEST(ZamV2Render, PlacementsAreClippedAtBothEdges) {
    // An 8 x 8 picture with every pixel telling its column and row apart.
    V2Picture picture = ZamV2BlankPicture(1, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) picture.set(x, y, static_cast<std::uint8_t>((x + 2 * y) % 4));
    struct Case {
        int x, y;
    };
    // 16 x 8 frame: x = -5 shows columns 5..7 at the left edge, x = W - 6 the
    // first six columns at the right; x >= W and x <= -8 show nothing.
    for (const Case c : {Case{-5, 0}, Case{10, 0}, Case{16, 0}, Case{-8, 0}, Case{0, -3}, Case{3, 6}, Case{-7, -7},
                         Case{15, 7}, Case{40, 1}}) {
        V2Frame frame;
        frame.background = 1;
        frame.placements = {At(1, 0, c.x, c.y)};
        const Bytes out = OnlyFrame(FileOf(16, 8, 1, {ZamV2Definition(picture)}, frame));
        ASSERT_FALSE(out.empty());
        for (int fy = 0; fy < 8; ++fy)
            for (int fx = 0; fx < 16; ++fx) {
                const int q = fx - c.x, r = fy - c.y;
                const int want = q >= 0 && q < 8 && r >= 0 && r < 8 ? picture.at(q, r) : 1;
                ASSERT_EQ(V2FramePixel(out, 16, fx, fy), want) << c.x << "," << c.y << " at " << fx << "," << fy;
            }
    }
    // Frames of 256 pixels: an image at (250, 250) is cut to 6 x 6.
    V2Frame frame;
    frame.placements = {At(1, 0, 250, 250)};
    const Bytes big = OnlyFrame(FileOf(256, 256, 1, {ZamV2Definition(picture)}, frame));
    ASSERT_EQ(big.size(), 16384u);
    EXPECT_EQ(V2FramePixel(big, 256, 255, 255), picture.at(5, 5));
    EXPECT_EQ(V2FramePixel(big, 256, 250, 251), picture.at(0, 1));
}

TEST(ZamV2Render, TurnsAndMirrors) {
    // A 16 x 8 picture with 3 at its top-left, 2 at its top-right and 1 at
    // its bottom-left corner. Turned a quarter anticlockwise it is 8 wide and
    // 16 high: the top-right corner goes to the top-left, the top-left to
    // the bottom-left; mirrors follow the turn.
    V2Picture wide = ZamV2BlankPicture(2, 1);
    wide.set(0, 0, 3);
    wide.set(15, 0, 2);
    wide.set(0, 7, 1);
    struct Corner {
        int x, y;
    };
    struct Case {
        bool rotate, flipH, flipV;
        Corner three, two, one;
    };
    const Case cases[] = {
        {false, false, false, {0, 0}, {15, 0}, {0, 7}},  {false, true, false, {15, 0}, {0, 0}, {15, 7}},
        {false, false, true, {0, 7}, {15, 7}, {0, 0}},   {false, true, true, {15, 7}, {0, 7}, {15, 0}},
        {true, false, false, {0, 15}, {0, 0}, {7, 15}},  {true, true, false, {7, 15}, {7, 0}, {0, 15}},
        {true, false, true, {0, 0}, {0, 15}, {7, 0}},    {true, true, true, {7, 0}, {7, 15}, {0, 0}},
    };
    for (const Case& c : cases) {
        V2Frame frame;
        V2Placement p = At(1, 0, 8, 8);
        p.rotate = c.rotate;
        p.flipHorizontal = c.flipH;
        p.flipVertical = c.flipV;
        frame.placements = {p};
        frame.background = 3;
        const Bytes out = OnlyFrame(FileOf(32, 32, 1, {ZamV2Definition(wide)}, frame));
        ASSERT_FALSE(out.empty());
        const int w = c.rotate ? 8 : 16, h = c.rotate ? 16 : 8;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int q = x - 8, r = y - 8;
                int want = q >= 0 && q < w && r >= 0 && r < h ? 0 : 3;
                if (q == c.three.x && r == c.three.y) want = 3;
                if (q == c.two.x && r == c.two.y) want = 2;
                if (q == c.one.x && r == c.one.y) want = 1;
                ASSERT_EQ(V2FramePixel(out, 32, x, y), want)
                    << c.rotate << c.flipH << c.flipV << " at " << x << "," << y;
            }
    }
}

TEST(ZamV2Render, InversionByFrameAndFile) {
    struct Case {
        int invertAll;
        bool invertFrame, inverted;
    };
    for (const Case c : {Case{0, false, false}, Case{0, true, true}, Case{1, false, true}, Case{1, true, false},
                         Case{2, false, false}, Case{2, true, false}}) {
        V2Frame frame;
        frame.background = 1;
        frame.invertFrame = c.invertFrame;
        V2File f = FileOf(8, 8, 1, {}, frame);
        f.invertAll = c.invertAll;
        EXPECT_EQ(OnlyFrame(f), Bytes(16, c.inverted ? 0xAA : 0x55)) << c.invertAll << c.invertFrame;
    }
}

TEST(ZamV2Render, OnlyLayersBelowTheLayerCountAreDrawn) {
    for (int layers : {0, 1, 2}) {
        V2Frame frame;
        frame.background = 2;
        frame.placements = {At(1, 0, 0, 0), At(2, 1, 0, 0)};
        const V2File f = FileOf(8, 8, layers,
                                {ZamV2Definition(ZamV2BlankPicture(1, 1, 1)),
                                 ZamV2Definition(ZamV2BlankPicture(1, 1, 3), V2Cover::Rectangle)},
                                frame);
        const std::uint8_t fill = layers == 0 ? 0xAA : layers == 1 ? 0x55 : 0xFF;
        EXPECT_EQ(OnlyFrame(f), Bytes(16, fill)) << layers;
    }
}

TEST(ZamV2Render, PixelReversalTable) {
    EXPECT_EQ(kZamPixelReversal[1], 64);
    EXPECT_EQ(kZamPixelReversal[64], 1);
    EXPECT_EQ(kZamPixelReversal[0x1B], 0xE4);
    EXPECT_EQ(kZamPixelReversal[0xD8], 0x27);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(kZamPixelReversal[kZamPixelReversal[b]], b);
}

}  // namespace
}  // namespace zamtest
