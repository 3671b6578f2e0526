// Placement geometry: the Q14 tables against their definition, the inverse
// scale factors, destination boxes, clips and rotated anchors worked out by
// hand, and the inside test on small shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "compose/tav_geometry.h"

namespace zamtest {
namespace {

// Angles run in 256 steps to the turn, so entry 64 is a quarter turn. Table values are fractions
// of 16384: entry 64 is 16384 in the sine table and 0 in the cosine table.
TEST(TavGeometryTables, SineAndCosineAreRoundedQ14) {
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int i = 0; i < 256; ++i) {
        const long double t = 2 * pi * i / 256;
        // lround takes halves away from zero, so the table's negative half mirrors its positive
        // half; truncation or floor would fail here.
        EXPECT_EQ(TavSinQ14[i], std::lround(16384 * std::sin(t))) << i;
        EXPECT_EQ(TavCosQ14[i], std::lround(16384 * std::cos(t))) << i;
    }
}

// Value initialisation clears every flag, scale mode and clip edge, so a test states only the
// options it exercises. A placement from here is unscaled, unrotated and has no private clip.
TavPlacement Placement(int x, int y) {
    TavPlacement p{};
    p.x = x;
    p.y = y;
    p.alpha = 255;
    return p;
}

// A factor is the source step per destination pixel with 256 as one, so larger means smaller on
// screen. Mode 1 gives 65536 / scale, truncated: 65536 / 255 is 257. Mode 2 uses the scale itself
// as the factor. Modes 0 and 3 ignore the scale, and a scale of 0 yields 256 in both other modes.
TEST(TavGeometry, InverseScaleFactors) {
    struct Case {
        // Plain ints, because a uint8_t streamed into a failure message would print as a
        // character.
        int mode, scale, factor;
    };
    const Case cases[] = {{0, 0, 256}, {0, 77, 256}, {3, 0, 256},  {3, 10, 256}, {1, 0, 256},
                          {1, 128, 512}, {1, 255, 257}, {1, 1, 65536}, {2, 0, 256}, {2, 128, 128},
                          {2, 1, 1}};
    for (const Case& c : cases) {
        TavPlacement p = Placement(0, 0);
        p.scaleModeX = static_cast<std::uint8_t>(c.mode);
        p.scaleX = static_cast<std::uint8_t>(c.scale);
        EXPECT_EQ(TavInverseScaleX(&p), c.factor) << c.mode << " " << c.scale;
        EXPECT_EQ(TavInverseScaleY(&p), 256);
        // Swapping moves the case to the y axis and leaves x with zeros, so the second pair of
        // checks shows that neither axis reads the other's mode or scale.
        std::swap(p.scaleModeX, p.scaleModeY);
        std::swap(p.scaleX, p.scaleY);
        EXPECT_EQ(TavInverseScaleY(&p), c.factor) << c.mode << " " << c.scale;
        EXPECT_EQ(TavInverseScaleX(&p), 256);
    }
}

TEST(TavGeometry, BoxesClipsAndAnchors) {
    struct Case {
        std::string name;
        // Size of the object before scaling. The last pixel's offset is what gets scaled: (size -
        // 1) * 256 / factor, truncated. Width 16 at factor 128 ends at offset 30, which is 31
        // columns rather than 32.
        int w, h;
        TavPlacement p;
        // 0 when there is something to draw, 1 when the private clip misses the frame-clipped box.
        int result;
        // Right and bottom are inclusive, and edges are listed left, top, right, bottom. The
        // bounds ignore the frame and may go negative; the clip is the bounds held to the frame,
        // then narrowed by the private clip. When the result is 1 the clip keeps its frame-clipped
        // value.
        TavRect bounds, clip;
        // Where the object's own first pixel lands. Turning happens about that pixel, then the
        // anchor is shifted so that the turned box's top-left corner sits at the requested
        // position. For 16 x 8 at angle 64, the corner offsets reach from -7 to 0 in x, so a box
        // at x = 10 gets its anchor at 17.
        int anchorX, anchorY;
    };
    auto at = [](int x, int y) { return Placement(x, y); };
    auto scaledX = [](int x, int y, int mode, int s) {
        TavPlacement p = Placement(x, y);
        p.scaleModeX = static_cast<std::uint8_t>(mode);
        p.scaleX = static_cast<std::uint8_t>(s);
        return p;
    };
    auto scaledY = [](int x, int y, int mode, int s) {
        TavPlacement p = Placement(x, y);
        p.scaleModeY = static_cast<std::uint8_t>(mode);
        p.scaleY = static_cast<std::uint8_t>(s);
        return p;
    };
    // The placement comes in by value and goes back changed, so builders nest: a scaled placement
    // can be turned without touching the original.
    auto turned = [](TavPlacement p, int angle) {
        p.rotated = 1;
        p.angle = static_cast<std::uint8_t>(angle);
        return p;
    };
    // The arguments go left, right, top, bottom, unlike the edge order of TavRect. These edges are
    // inclusive too: a right edge of 19 misses a box that starts at column 20.
    auto clipped = [](TavPlacement p, int l, int r, int t, int b) {
        p.clipped = 1;
        p.clipLeft = l, p.clipRight = r, p.clipTop = t, p.clipBottom = b;
        return p;
    };
    // Frame 64 x 48 throughout.
    const Case cases[] = {
        {"8 x 8 at (-3, 0)", 8, 8, at(-3, 0), 0, {-3, 0, 4, 7}, {0, 0, 4, 7}, -3, 0},
        {"wholly left of the frame", 8, 8, at(-20, 5), 0, {-20, 5, -13, 12}, {0, 5, 0, 12}, -20, 5},
        {"touching the frame in one column", 8, 8, at(-7, 0), 0, {-7, 0, 0, 7}, {0, 0, 0, 7}, -7, 0},
        {"past the right and bottom edges", 16, 8, at(60, 45), 0, {60, 45, 75, 52},
         {60, 45, 63, 47}, 60, 45},
        {"mode 2, scale 128 doubles a 16-wide object", 16, 4, scaledX(5, 0, 2, 128), 0,
         {5, 0, 35, 3}, {5, 0, 35, 3}, 5, 0},
        {"mode 1, scale 128 halves it", 16, 4, scaledX(5, 0, 1, 128), 0, {5, 0, 12, 3},
         {5, 0, 12, 3}, 5, 0},
        {"mode 1, scale 0 counts as 256", 16, 4, scaledX(5, 0, 1, 0), 0, {5, 0, 20, 3},
         {5, 0, 20, 3}, 5, 0},
        {"mode 2, scale 0 counts as 256", 16, 4, scaledX(5, 0, 2, 0), 0, {5, 0, 20, 3},
         {5, 0, 20, 3}, 5, 0},
        {"mode 3 leaves the size alone", 16, 4, scaledX(5, 0, 3, 17), 0, {5, 0, 20, 3},
         {5, 0, 20, 3}, 5, 0},
        {"mode 2, scale 3 on the y axis", 4, 5, scaledY(0, 0, 2, 3), 0, {0, 0, 3, 341},
         {0, 0, 3, 47}, 0, 0},
        {"angle 64: a quarter turn", 16, 8, turned(at(10, 10), 64), 0, {10, 10, 17, 25},
         {10, 10, 17, 25}, 17, 10},
        {"angle 128: half a turn keeps the box", 16, 8, turned(at(10, 10), 128), 0,
         {10, 10, 25, 17}, {10, 10, 25, 17}, 25, 17},
        {"angle 192: three quarters", 16, 8, turned(at(10, 10), 192), 0, {10, 10, 17, 25},
         {10, 10, 17, 25}, 10, 25},
        {"angle 32: an eighth of a turn", 8, 8, turned(at(20, 20), 32), 0, {20, 20, 30, 30},
         {20, 20, 30, 30}, 25, 20},
        {"angle 32 on a single row", 11, 1, turned(at(20, 20), 32), 0, {20, 20, 27, 27},
         {20, 20, 27, 27}, 20, 20},
        {"angle 64 with a doubled x axis", 16, 8, turned(scaledX(10, 10, 2, 128), 64), 0,
         {10, 10, 17, 40}, {10, 10, 17, 40}, 17, 10},
        {"angle 64 at the top-left corner", 16, 8, turned(at(-2, -3), 64), 0, {-2, -3, 5, 12},
         {0, 0, 5, 12}, 5, -3},
        {"private clip narrows the clip", 16, 16, clipped(at(0, 0), 3, 9, 2, 40), 0,
         {0, 0, 15, 15}, {3, 2, 9, 15}, 0, 0},
        {"private clip wider than the box", 16, 16, clipped(at(4, 4), 0, 200, 0, 200), 0,
         {4, 4, 19, 19}, {4, 4, 19, 19}, 4, 4},
        {"private clip right of the box", 16, 16, clipped(at(0, 0), 16, 30, 0, 40), 1,
         {0, 0, 15, 15}, {0, 0, 15, 15}, 0, 0},
        {"private clip left of the box", 16, 16, clipped(at(20, 0), 0, 19, 0, 40), 1,
         {20, 0, 35, 15}, {20, 0, 35, 15}, 20, 0},
        {"private clip above the box", 16, 16, clipped(at(0, 20), 0, 40, 0, 19), 1,
         {0, 20, 15, 35}, {0, 20, 15, 35}, 0, 20},
        {"private clip below the frame-clipped box", 16, 16, clipped(at(0, 40), 0, 40, 48, 60),
         1, {0, 40, 15, 55}, {0, 40, 15, 47}, 0, 40},
    };
    for (const Case& c : cases) {
        // The expectations below carry no message of their own, so this trace is what names the
        // failing case.
        SCOPED_TRACE(c.name);
        TavObject o{};
        o.width = c.w;
        o.height = c.h;
        // A working copy, because TavPlaceGeometry writes the anchor back into the placement it is
        // given.
        TavPlacement p = c.p;
        // No case expects -99, so an edge the call leaves unwritten shows up as a mismatch,
        // including in the cases that return 1.
        TavRect clip{-99, -99, -99, -99}, bounds{-99, -99, -99, -99};
        EXPECT_EQ(TavPlaceGeometry(64, 48, &p, &clip, &bounds, &o), c.result);
        EXPECT_EQ(bounds.left, c.bounds.left);
        EXPECT_EQ(bounds.top, c.bounds.top);
        EXPECT_EQ(bounds.right, c.bounds.right);
        EXPECT_EQ(bounds.bottom, c.bounds.bottom);
        EXPECT_EQ(clip.left, c.clip.left);
        EXPECT_EQ(clip.top, c.clip.top);
        EXPECT_EQ(clip.right, c.clip.right);
        EXPECT_EQ(clip.bottom, c.clip.bottom);
        EXPECT_EQ(p.x, c.anchorX);
        EXPECT_EQ(p.y, c.anchorY);

        // Without a bounds record the clip and the anchor come out the same.
        TavPlacement q = c.p;
        // This run starts again from the case's placement. Reusing p would start from the moved
        // anchor and shift a rotated object a second time.
        TavRect clip2{};
        EXPECT_EQ(TavPlaceGeometry(64, 48, &q, &clip2, nullptr, &o), c.result);
        EXPECT_EQ(clip2.left, clip.left);
        EXPECT_EQ(clip2.right, clip.right);
        EXPECT_EQ(q.x, p.x);
        EXPECT_EQ(q.y, p.y);
    }
}

TEST(TavGeometry, EmptyObjectsDrawNothing) {
    // One zero dimension is enough for a result of 1, even with the placement well inside the
    // frame. The rectangles are left unchecked here.
    for (const auto& [w, h] : {std::pair{0, 8}, std::pair{8, 0}, std::pair{0, 0}}) {
        TavObject o{};
        o.width = w;
        o.height = h;
        TavPlacement p = Placement(3, 3);
        TavRect clip{}, bounds{};
        EXPECT_EQ(TavPlaceGeometry(64, 48, &p, &clip, &bounds, &o), 1) << w << "x" << h;
    }
}

// Objects drawn as text: '#' a set pixel (value 1 at depth 1, `value` at
// depth 2), anything else clear.
struct Shape {
    // Its pixel pointer refers to the vector below. Moving a Shape keeps that buffer, but a copy
    // would still point into the original's, so the Shape that owns the buffer must outlive every
    // use of the object.
    TavObject object{};
    std::vector<std::uint8_t> pixels;
};

// The rows must be non-empty and equally long, since the first one sets the width for all. The
// value must fit in depth bits, or it spills into neighbouring pixels.
Shape MakeShape(const std::vector<std::string>& rows, int depth, int value = 1) {
    Shape s;
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    // Rows have no padding, so width times depth must be a multiple of 8; otherwise the division
    // drops the last partial byte.
    const int stride = w * depth / 8;
    // Pixels are then ORed in from the high bit down. At depth 2, x = 5 falls in byte 1 with a
    // shift of 8 - 2 - 2 = 4; at depth 1, x = 6 falls in byte 0 with a shift of 1.
    s.pixels.assign(static_cast<std::size_t>(stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[y][x] == '#')
                s.pixels[y * stride + x * depth / 8] |=
                    static_cast<std::uint8_t>(value << (8 - depth - (x * depth) % 8));
    s.object.width = w;
    s.object.height = h;
    s.object.pixels = s.pixels.data();
    return s;
}

// A closed outline with clear corners, so clear pixels occur both inside and outside the wall.
const std::vector<std::string> kRing = {
    "..####..",
    ".#....#.",
    "#......#",
    "#......#",
    "#......#",
    "#......#",
    ".#....#.",
    "..####..",
};

TEST(TavInsideTest, RingAtBothDepths) {
    struct Case {
        std::string name;
        // 1 for a hit, which includes clear pixels enclosed by the ring; 0 within the object's box
        // but outside the ring; -1 outside the box.
        int X, Y, expected;
    };
    // The ring is placed at (10, 20).
    const Case cases[] = {
        {"the centre of the hole", 13, 23, 1},
        {"the hole next to the wall", 11, 22, 1},
        {"on the ring", 12, 20, 1},
        {"a corner outside the ring", 10, 20, 0},
        {"beside the ring's lower right", 17, 26, 0},
        {"left of the object", 9, 23, -1},
        {"in the object's empty columns", 18, 23, 0},
        {"right of the object", 26, 23, -1},
        {"below the object", 13, 28, -1},
        {"above the object", 13, 19, -1},
    };
    for (int depth : {1, 2}) {
        // At depth 2 each nonzero value has to count as set, whichever of its two bits are on.
        for (int value : depth == 1 ? std::vector<int>{1} : std::vector<int>{1, 2, 3}) {
            std::vector<std::string> rows = kRing;
            // The extra clear columns also separate 0 from -1 on the right: frame column 18 is
            // object column 8, still in the box, while 26 is column 16, the first one past it.
            for (auto& r : rows) r += "........";  // 16 wide: whole bytes at both depths
            const Shape s = MakeShape(rows, depth, value);
            const TavPlacement p = Placement(10, 20);
            for (const Case& c : cases) {
                const int got = depth == 1 ? TavInsideTest1(&p, &s.object, c.X, c.Y)
                                           : TavInsideTest2(&p, &s.object, c.X, c.Y);
                EXPECT_EQ(got, c.expected) << c.name << " at depth " << depth << " value " << value;
            }
        }
    }
}

TEST(TavInsideTest, MappingOptions) {
    // One set pixel at (6, 1) of a 16 x 4 object; the frame pixels listed are
    // the only ones of the first rows that hit it.
    std::vector<std::string> rows = {"................", "......#.........", "................",
                                     "................"};
    const Shape s = MakeShape(rows, 1);
    struct Case {
        std::string name;
        TavPlacement p;
        std::vector<std::pair<int, int>> hits;  // within frame rows 0..7, columns 0..39
    };
    // Mirroring maps column u to 15 - u, so 6 appears at 9. Flipping maps row v to 3 - v, so 1
    // appears at 2.
    TavPlacement mirrored = Placement(0, 0);
    mirrored.mirrorHorizontal = 1;
    TavPlacement flipped = Placement(0, 0);
    flipped.flipVertical = 1;
    TavPlacement doubled = Placement(0, 0);
    // Factor 128 makes the source column dx * 128 >> 8, so frame columns 12 and 13 both read
    // column 6, and rows 2 and 3 both read row 1.
    doubled.scaleModeX = 2, doubled.scaleX = 128, doubled.scaleModeY = 2, doubled.scaleY = 128;
    TavPlacement halfTurn = Placement(15, 3);  // the anchor after the geometry of angle 128
    halfTurn.rotated = 1, halfTurn.angle = 128;
    TavPlacement shifted = Placement(2, 3);
    // u = ((C dx + S dy + 8192) >> 14) * 512 >> 8 = 2 dy: rounding once after
    // the scale would give 2 dy + 1 and never hit column 6.
    TavPlacement turnedShrunk = Placement(10, 0);
    // The inside test takes the anchor as given, so (10, 0) is the turned position of the first
    // pixel. The source row is -dx, so row 1 lies at X = 9, and 2 dy = 6 gives Y = 3.
    turnedShrunk.rotated = 1, turnedShrunk.angle = 64;
    turnedShrunk.scaleModeX = 1, turnedShrunk.scaleX = 128;
    const Case cases[] = {
        {"plain", Placement(0, 0), {{6, 1}}},
        {"shifted", shifted, {{8, 4}}},
        {"mirrored", mirrored, {{9, 1}}},
        {"flipped", flipped, {{6, 2}}},
        {"doubled", doubled, {{12, 2}, {13, 2}, {12, 3}, {13, 3}}},
        {"half a turn", halfTurn, {{9, 2}}},
        {"a quarter turn with x shrunk rounds the turn and the scale apart", turnedShrunk,
         {{9, 3}}},
    };
    for (const Case& c : cases) {
        // The scan goes row by row, so expected hits must be listed by Y first, then X. Comparing
        // whole lists also catches stray hits, not just missing ones.
        std::vector<std::pair<int, int>> hits;
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 40; ++X)
                if (TavInsideTest1(&c.p, &s.object, X, Y) == 1) hits.emplace_back(X, Y);
        EXPECT_EQ(hits, c.hits) << c.name;
    }
}

}  // namespace
}  // namespace zamtest
