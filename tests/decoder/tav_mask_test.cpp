// Silhouette masks at depths 1 and 2: edge marks worked out by hand, the
// silhouettes of hollow, open and clipped shapes through the whole placement
// route (geometry, marks, the object drawn into plane A, the merge), and the
// word rule of the merge with the bytes past the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compose/tav_geometry.h"
#include "compose/tav_mask.h"
#include "tav/tav_records.h"

namespace zamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Art = std::vector<std::string>;

int PixelOf(const Bytes& plane, int stride, int depth, int x, int y) {
    const int shift = 8 - depth - (x * depth) % 8;
    return (plane[y * stride + x * depth / 8] >> shift) & ((1 << depth) - 1);
}

void SetPixel(Bytes& plane, int stride, int depth, int x, int y, int value) {
    const int shift = 8 - depth - (x * depth) % 8;
    std::uint8_t& b = plane[y * stride + x * depth / 8];
    b = static_cast<std::uint8_t>((b & ~(((1 << depth) - 1) << shift)) | (value << shift));
}

// '#' is a set pixel of value `value`, anything else 0.
struct Shape {
    TavObject object{};
    Bytes pixels;
};

Shape MakeShape(const Art& rows, int depth, int value) {
    Shape s;
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    s.pixels.assign(static_cast<std::size_t>(w * depth / 8 * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[y][x] == '#') SetPixel(s.pixels, w * depth / 8, depth, x, y, value);
    s.object.width = w;
    s.object.height = h;
    s.object.pixels = s.pixels.data();
    return s;
}

TavPlacement Placement(int x, int y, int mode) {
    TavPlacement p{};
    p.x = x;
    p.y = y;
    p.mode = mode;
    p.alpha = 255;
    return p;
}

TavPlacement Clipped(TavPlacement p, int l, int r, int t, int b) {
    p.clipped = 1;
    p.clipLeft = l, p.clipRight = r, p.clipTop = t, p.clipBottom = b;
    return p;
}

TEST(TavMaskPlanes, PlaneBytesRoundUpToWords) {
    struct Case {
        int w, h, depth, bytes;
    };
    const Case cases[] = {{8, 3, 1, 4}, {16, 16, 1, 32}, {8, 1, 2, 4}, {8, 3, 2, 8},
                          {24, 5, 4, 60}, {256, 256, 2, 16384}, {8, 4, 1, 4}, {8, 5, 1, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(TavMaskPlaneBytes(c.w, c.h, c.depth), c.bytes) << c.w << "x" << c.h << "@" << c.depth;
}

// A frame of one depth with its two planes, each exactly as large as the
// composer makes them, and the frame exactly as large as the picture, so that
// a byte written or read past any of them is caught by the address sanitizer.
struct Composer {
    int W, H, depth, stride;
    Bytes frame, maskA, maskB;

    Composer(int w, int h, int d) : W(w), H(h), depth(d), stride(w * d / 8) {
        frame.assign(static_cast<std::size_t>(stride * H), 0);
        maskA.assign(static_cast<std::size_t>(TavMaskPlaneBytes(W, H, depth)), 0);
        maskB = maskA;
    }

    TavMaskPlanes Planes(TavMaskFillRoutine fill) {
        return TavMaskPlanes{maskA.data(), maskB.data(), depth, fill};
    }

    // A frame pattern that differs from its neighbours in every pixel.
    void Pattern() {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                SetPixel(frame, stride, depth, x, y, (x * 3 + y * 5 + 1) % (1 << depth));
    }

    // The placement route of a masked mode: geometry, planes cleared, edge
    // marks, the object copied into plane A inside the clip, the merge.
    void Place(TavPlacement p, const TavObject& o) {
        TavRect clip{}, bounds{};
        if (TavPlaceGeometry(W, H, &p, &clip, &bounds, &o) != 0) return;
        if (clip.right - clip.left <= 0 || clip.bottom - clip.top <= 0) return;
        std::fill(maskA.begin(), maskA.end(), 0);
        std::fill(maskB.begin(), maskB.end(), 0);
        if (depth == 1)
            TavMaskEdges1(o.pixels, maskB.data(), W, H, &p, &o, depth, &clip, &bounds);
        else
            TavMaskEdges2(o.pixels, maskB.data(), W, H, &p, &o, depth, &clip, &bounds);
        const Bytes source(o.pixels, o.pixels + o.width * depth / 8 * o.height);
        for (int Y = clip.top; Y <= clip.bottom; ++Y)
            for (int X = clip.left; X <= clip.right; ++X)
                SetPixel(maskA, stride, depth, X, Y,
                         PixelOf(source, o.width * depth / 8, depth, X - p.x, Y - p.y));
        EXPECT_EQ(TavMaskCombine(Planes(depth == 1 ? TavMaskFill1 : TavMaskFill2), frame.data(), W, H, &p, &o,
                                 &clip, &bounds),
                  0);
    }

    // One digit a pixel, for readable differences.
    Art Values(const Bytes& picture) const {
        Art art(static_cast<std::size_t>(H), std::string(static_cast<std::size_t>(W), '0'));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                art[y][x] = static_cast<char>('0' + PixelOf(picture, stride, depth, x, y));
        return art;
    }

    Art PlaneArt(const Bytes& plane) const {
        Art art(static_cast<std::size_t>(H), std::string(static_cast<std::size_t>(W), '.'));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (PixelOf(plane, stride, depth, x, y)) art[y][x] = '#';
        return art;
    }
};

// The frame after a silhouette placement: the object's own pixels (its 0s
// included) wherever the silhouette is, the old frame everywhere else.
Bytes Expected(const Composer& before, const Art& silhouette, const Shape& s, int x, int y) {
    Bytes f = before.frame;
    const int d = before.depth, os = s.object.width * d / 8;
    for (int Y = 0; Y < before.H; ++Y)
        for (int X = 0; X < before.W; ++X)
            if (silhouette[Y][X] == '#')
                SetPixel(f, before.stride, d, X, Y, PixelOf(s.pixels, os, d, X - x, Y - y));
    return f;
}

// Shapes and their silhouettes, placed wholly inside a 24 x 14 frame at (5, 3).
struct ShapeCase {
    std::string name;
    Art shape;
    Art silhouette;  // in object coordinates
};

const ShapeCase kShapes[] = {
    {"hollow square: the inside fills",
     {"########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#",
      "########"},
     {"########", "########", "########", "########", "########", "########", "########",
      "########"}},
    {"ring: the disc fills",
     {"..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#", ".#....#.",
      "..####.."},
     {"..####..", ".######.", "########", "########", "########", "########", ".######.",
      "..####.."}},
    {"thick ring with a square hole",
     {"..####..", ".######.", "###..###", "##....##", "##....##", "###..###", ".######.",
      "..####.."},
     {"..####..", ".######.", "########", "########", "########", "########", ".######.",
      "..####.."}},
    {"C open to the right keeps its opening",
     {"########", "########", "##......", "##......", "##......", "##......", "########",
      "########"},
     {"########", "########", "##......", "##......", "##......", "##......", "########",
      "########"}},
    {"ring with a gap row: the empty row carries the span on",
     {"########", "#......#", "........", "#......#", "########"},
     {"########", "########", "########", "########", "########"}},
    {"two bars: the row between them stays out",
     {"########", "........", "########"},
     {"########", "........", "########"}},
    {"U with a shorter right arm: the columns trim the row spans",
     {"#.......", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#",
      "#......#", "#......#", "########"},
     {"#.......", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#",
      "#......#", "#......#", "########"}},
    {"U with both arms in the top row: that row's span closes it",
     {"#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#",
      "#......#", "#......#", "########"},
     {"########", "########", "########", "########", "########", "########", "########",
      "########", "########", "########"}},
};

TEST(TavSilhouette, HollowAndOpenShapesAtDepthsOneAndTwo) {
    for (int depth : {1, 2}) {
        for (int value : depth == 1 ? std::vector<int>{1} : std::vector<int>{1, 2, 3}) {
            for (const ShapeCase& c : kShapes) {
                SCOPED_TRACE(c.name + " at depth " + std::to_string(depth) + " value " +
                             std::to_string(value));
                const Shape s = MakeShape(c.shape, depth, value);
                Composer k(24, 14, depth);
                k.Pattern();
                Art silhouette(14, std::string(24, '.'));
                for (std::size_t y = 0; y < c.silhouette.size(); ++y)
                    silhouette[y + 3].replace(5, 8, c.silhouette[y]);
                const Bytes expected = Expected(k, silhouette, s, 5, 3);
                k.Place(Placement(5, 3, TavPlaceSilhouette), s.object);
                EXPECT_EQ(k.PlaneArt(k.maskB), silhouette);
                EXPECT_EQ(k.Values(k.frame), k.Values(expected));
            }
        }
    }
}

TEST(TavSilhouette, OverlayOnlyAddsTheDrawnPixels) {
    for (int depth : {1, 2}) {
        const Shape s = MakeShape(kShapes[0].shape, depth, depth == 1 ? 1 : 2);
        Composer k(24, 14, depth);
        k.Pattern();
        Bytes expected = k.frame;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                SetPixel(expected, k.stride, depth, x + 5, y + 3,
                         PixelOf(expected, k.stride, depth, x + 5, y + 3) |
                             PixelOf(s.pixels, s.object.width * depth / 8, depth, x, y));
        k.Place(Placement(5, 3, TavPlaceOverlay), s.object);
        EXPECT_EQ(k.Values(k.frame), k.Values(expected)) << "depth " << depth;
    }
}

// Shapes cut by the frame or by a private clip rectangle: the cut edges are
// marked, so the visible part of the silhouette is solid up to the cut.
TEST(TavSilhouette, CutShapesCloseAlongTheirCutEdges) {
    const Art square16 = {
        "################", "#..............#", "#..............#", "#..............#",
        "#..............#", "#..............#", "#..............#", "#..............#",
        "#..............#", "#..............#", "#..............#", "#..............#",
        "#..............#", "#..............#", "#..............#", "################"};
    struct Case {
        std::string name;
        int W, H;
        TavPlacement p;
        TavRect visible;  // where the frame takes the object's pixels
        TavRect kept = {0, 0, -1, -1};  // within visible, where the frame stays as it was
    };
    const Case cases[] = {
        {"cut by the frame's left edge", 16, 16, Placement(-5, 0, 1), {0, 0, 10, 15}},
        {"cut by the frame's top and left edges", 16, 16, Placement(-5, -6, 1), {0, 0, 10, 9}},
        // The last clip row holds the left cut's mark, so the row pass leaves
        // it to the marks, and the merge takes only the words where plane B
        // is set: at 3 (or 6) bytes a row the word of pixels 8..10 has none.
        {"cut by the frame's top and left edges, 24 wide", 24, 16, Placement(-5, -6, 1),
         {0, 0, 10, 9}, {8, 9, 10, 9}},
        {"cut by the frame's right and bottom edges", 16, 16, Placement(6, 4, 1), {6, 4, 15, 15}},
        {"a private window inside the hole", 32, 24,
         Clipped(Placement(0, 0, 1), 4, 11, 4, 11), {4, 4, 11, 11}},
        {"a private clip reaching past the frame's right and bottom edges", 16, 16,
         Clipped(Placement(8, 8, 1), 0, 200, 0, 200), {8, 8, 15, 15}},
        {"a private clip past the frame, object inside it", 16, 16,
         Clipped(Placement(-4, -4, 1), 0, 250, 0, 250), {0, 0, 11, 11}},
    };
    for (int depth : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + " at depth " + std::to_string(depth));
            const Shape s = MakeShape(square16, depth, depth == 1 ? 1 : 3);
            Composer k(c.W, c.H, depth);
            k.Pattern();
            Art visible(static_cast<std::size_t>(c.H), std::string(static_cast<std::size_t>(c.W), '.'));
            for (int y = c.visible.top; y <= c.visible.bottom; ++y)
                for (int x = c.visible.left; x <= c.visible.right; ++x)
                    if (y < c.kept.top || y > c.kept.bottom || x < c.kept.left ||
                        x > c.kept.right)
                        visible[y][x] = '#';
            const Bytes expected = Expected(k, visible, s, c.p.x, c.p.y);
            k.Place(c.p, s.object);
            EXPECT_EQ(k.Values(k.frame), k.Values(expected));
        }
    }
}

// A pocket opens on the left of rows 3 and 4, and the private clip hides the
// object's left wall: the row pass jumps from column 3 to 10, finds the
// point 3 left of the new end inside the shape and keeps the old end, so the
// pocket belongs to the silhouette. Row 5 carries the cut's only mark, so it
// is left to the marks, and beside the mark its word ORs the drawn pixels
// into the frame. Mirrored, the same holds for the right ends.
TEST(TavSilhouette, RowGapsAreBridgedWhereTheShapeGoesOn) {
    const Art shape = {
        "#..#############",
        "#..#...........#",
        "#..#...........#",
        "#.........######",
        "#.........#....#",
        "################",
    };
    for (bool mirrored : {false, true}) {
        Art object = shape;
        Art plane(12, std::string(48, '.'));
        int x = 0;
        TavPlacement p = Clipped(Placement(0, 0, TavPlaceSilhouette), 2, 47, 0, 11);
        if (mirrored) {
            for (auto& row : object) row.assign(row.rbegin(), row.rend());
            x = 16;
            p = Clipped(Placement(16, 0, TavPlaceSilhouette), 0, 29, 0, 11);
        }
        // Frame column X of the unmirrored case is 31 - X mirrored.
        auto at = [&](int X) { return mirrored ? 31 - X : X; };
        for (int y = 0; y <= 4; ++y)
            for (int X = 3; X <= 15; ++X) plane[y][at(X)] = '#';
        plane[5][at(2)] = '#';
        for (int depth : {1, 2}) {
            SCOPED_TRACE(std::string(mirrored ? "mirrored" : "plain") + " at depth " +
                         std::to_string(depth));
            const Shape s = MakeShape(object, depth, depth == 1 ? 1 : 2);
            Composer k(48, 12, depth);
            k.Pattern();
            Bytes expected = Expected(k, plane, s, x, 0);
            for (int c = 3; c <= 15; ++c) {
                const int X = at(c);
                SetPixel(expected, k.stride, depth, X, 5,
                         PixelOf(expected, k.stride, depth, X, 5) | (depth == 1 ? 1 : 2));
            }
            k.Place(p, s.object);
            EXPECT_EQ(k.PlaneArt(k.maskB), plane);
            EXPECT_EQ(k.Values(k.frame), k.Values(expected));
        }
    }
}

// The same pocket turned on its side, opening from the hidden top rows:
// the column pass jumps from row 3 to row 10 in columns 3 and 4 and keeps the
// old top, where the point 3 above the new end lies inside the shape.
// Column 6 is empty: its left neighbour is solid between the last ends, so
// it is cleared; column 7 is past the last column the pass visits.
TEST(TavSilhouette, ColumnGapsAreBridgedWhereTheShapeGoesOn) {
    const Art shape = {
        "######..", ".....#..", ".....#..", "###..#..", "#....#..", "#....#..",
        "#....#..", "#....#..", "#....#..", "#....#..", "#..###..", "#..#.#..",
        "#..#.#..", "#..#.#..", "#..#.#..", "######..",
    };
    Art plane(32, std::string(16, '.'));
    plane[2][5] = '#';
    for (int y = 3; y <= 14; ++y) plane[y] = "######.#........";
    plane[15][0] = '#';
    const Shape s = MakeShape(shape, 1, 1);
    Composer k(16, 32, 1);
    k.Place(Clipped(Placement(0, 0, TavPlaceSilhouette), 0, 15, 2, 31), s.object);
    EXPECT_EQ(k.PlaneArt(k.maskB), plane);
}

// The pocket opening from hidden bottom rows: the column pass finds the
// bottom of columns 3 and 4 at row 5, 7 above the last one, with the point 3
// below it inside the shape, and keeps the old bottom.
TEST(TavSilhouette, ColumnBottomsAreBridgedWhereTheShapeGoesOn) {
    const Art shape = {
        "######..", "#..#.#..", "#..#.#..", "#..#.#..", "#..#.#..", "#..###..",
        "#....#..", "#....#..", "#....#..", "#....#..", "#....#..", "#....#..",
        "###..#..", ".....#..", ".....#..", "######..",
    };
    Art plane(32, std::string(16, '.'));
    plane[0] = "######..........";
    for (int y = 1; y <= 12; ++y) plane[y] = "######.#........";
    plane[13][5] = '#';
    const Shape s = MakeShape(shape, 1, 1);
    Composer k(16, 32, 1);
    k.Place(Clipped(Placement(0, 0, TavPlaceSilhouette), 0, 15, 0, 13), s.object);
    EXPECT_EQ(k.PlaneArt(k.maskB), plane);
}

// A ring whose top and bottom rows have a gap in column 3, the object's only
// empty column, clipped to its own box so that those rows hold only marks.
// The column pass finds column 3 empty; column 2 is open between the last
// ends, so column 3 keeps the row spans.
TEST(TavSilhouette, AnEmptyColumnInsideTheShapeKeepsItsSpans) {
    const Art shape = {"###.####", "#......#", "#......#", "#......#",
                       "#......#", "#......#", "#......#", "###.####"};
    Art plane(8, std::string(16, '.'));
    plane[0].replace(0, 8, "###.####");
    for (int y = 1; y <= 6; ++y) plane[y].replace(0, 8, "########");
    plane[7].replace(0, 8, "###.####");
    for (int depth : {1, 2}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const Shape s = MakeShape(shape, depth, depth == 1 ? 1 : 3);
        Composer k(16, 8, depth);
        k.Pattern();
        const Bytes expected = Expected(k, plane, s, 0, 0);
        k.Place(Clipped(Placement(0, 0, TavPlaceSilhouette), 0, 7, 0, 7), s.object);
        EXPECT_EQ(k.PlaneArt(k.maskB), plane);
        EXPECT_EQ(k.Values(k.frame), k.Values(expected));
    }
}

TEST(TavEdgeMarks, CutColumnsStoreCutRowsOr) {
    struct Case {
        std::string name;
        int W, H, depth;
        Art shape;
        int value;
        TavPlacement p;
        std::uint8_t fill;  // of plane B before the marks
        std::vector<Bytes> rows;  // plane B after them
    };
    const Art filled8 = Art(8, "########");
    const Art filled4 = Art(4, "####");
    const Case cases[] = {
        {"left and top cuts at depth 1", 16, 8, 1, filled8, 1, Placement(-3, -2, 1), 0x0F,
         {{0xF8, 0x0F}, {0x80, 0x0F}, {0x80, 0x0F}, {0x80, 0x0F}, {0x80, 0x0F}, {0x80, 0x0F},
          {0x0F, 0x0F}, {0x0F, 0x0F}}},
        {"right and bottom cuts at depth 1", 16, 4, 1, filled8, 1, Placement(12, 1, 1), 0x00,
         {{0x00, 0x00}, {0x00, 0x01}, {0x00, 0x01}, {0x00, 0x0F}}},
        {"left and bottom cuts at depth 2", 8, 8, 2, filled4, 1, Placement(-1, 6, 1), 0x01,
         {{0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01},
          {0xC0, 0x01}, {0xFC, 0x01}}},
        {"a private clip past the frame marks the frame's last column and row", 16, 4, 1,
         filled8, 1, Clipped(Placement(12, 1, 1), 0, 230, 0, 240), 0x00,
         {{0x00, 0x00}, {0x00, 0x01}, {0x00, 0x01}, {0x00, 0x0F}}},
        {"a private clip inside the object: the right store replaces a left mark in its byte",
         16, 8, 1, filled8, 1, Clipped(Placement(0, 0, 1), 2, 5, 1, 6), 0x00,
         {{0x00, 0x00}, {0x3C, 0x00}, {0x04, 0x00}, {0x04, 0x00}, {0x04, 0x00}, {0x04, 0x00},
          {0x3C, 0x00}, {0x00, 0x00}}},
        {"only pixels inside the shape are marked", 16, 4, 1, Art{"#......#", "#......#",
                                                                  "#......#", "########"},
         1, Placement(-4, 0, 1), 0x00, {{0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x80, 0x00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shape s = MakeShape(c.shape, c.depth, c.value);
        Composer k(c.W, c.H, c.depth);
        std::fill(k.maskB.begin(), k.maskB.end(), c.fill);
        TavPlacement p = c.p;
        TavRect clip{}, bounds{};
        ASSERT_EQ(TavPlaceGeometry(c.W, c.H, &p, &clip, &bounds, &s.object), 0);
        if (c.depth == 1)
            TavMaskEdges1(nullptr, k.maskB.data(), c.W, c.H, &p, &s.object, 1, &clip, &bounds);
        else
            TavMaskEdges2(nullptr, k.maskB.data(), c.W, c.H, &p, &s.object, 2, &clip, &bounds);
        for (int y = 0; y < c.H; ++y)
            EXPECT_EQ(Bytes(k.maskB.begin() + y * k.stride, k.maskB.begin() + (y + 1) * k.stride),
                      c.rows[y])
                << "row " << y;
    }
}

void NoFill(const std::uint8_t*, int, int, const TavRect*, const TavRect*, std::uint8_t*,
            const TavPlacement*, const TavObject*) {}

TEST(TavMaskCombine, WordRuleWithThePaddingCountedAsZero) {
    struct Case {
        std::string name;
        int W, H, mode;
        Bytes a, b, frame, expected;
    };
    const Case cases[] = {
        {"a set byte of B takes its whole word", 8, 8, 1,
         {0x80, 0x0F, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},
         {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {0x7F, 0xF0, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44},
         {0xFF, 0xFF, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}},
        {"B clears what A does not set", 8, 4, 1, {0x00, 0x81, 0x00, 0x00},
         {0x00, 0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0x81, 0xFF, 0xFF}},
        {"padding of B is not a set byte", 8, 3, 1, {0xFF, 0x00, 0x00, 0xFF},
         {0x00, 0x00, 0x00, 0xFF}, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}},
        {"the last word with a set byte of B", 8, 3, 1, {0x10, 0x00, 0x02, 0xFF},
         {0x00, 0x00, 0x01, 0xFF}, {0x00, 0x00, 0xFF}, {0x10, 0x00, 0xFE}},
        {"overlay ORs A in everywhere", 8, 3, 3, {0x10, 0x00, 0x02, 0xFF},
         {0x00, 0x00, 0x00, 0xFF}, {0x01, 0x02, 0x04}, {0x11, 0x02, 0x06}},
        {"keyed mode leaves the frame", 8, 3, 2, {0x10, 0x00, 0x02, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x02, 0x04}, {0x01, 0x02, 0x04}},
        {"mode 4 leaves the frame", 8, 3, 4, {0x10, 0x00, 0x02, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x02, 0x04}, {0x01, 0x02, 0x04}},
        {"copy mode leaves the frame", 8, 3, 0, {0x10, 0x00, 0x02, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x02, 0x04}, {0x01, 0x02, 0x04}},
    };
    for (const Case& c : cases) {
        Composer k(c.W, c.H, 1);
        k.maskA = c.a;
        k.maskB = c.b;
        k.frame = c.frame;
        const TavPlacement p = Placement(0, 0, c.mode);
        TavObject o{};
        const TavRect clip{0, 0, c.W - 1, c.H - 1};
        EXPECT_EQ(TavMaskCombine(k.Planes(NoFill), k.frame.data(), c.W, c.H, &p, &o, &clip, &clip), 0);
        EXPECT_EQ(k.frame, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zamtest
