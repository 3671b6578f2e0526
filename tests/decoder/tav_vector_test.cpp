// The vector commands of "TAV" frames: small pictures worked out by hand from
// the stepping rules, the degenerate operands, the fills against their pixel
// definitions, large radii, and random shapes that must stay inside the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compose/tav_vector.h"

namespace zamtest {
namespace {

using Rows = std::vector<std::string>;

// A frame buffer of exactly width x height x depth / 8 bytes with sentinel
// bytes on both sides, so that any write outside the frame shows.
class Canvas {
public:
    // Wide enough to catch a span that runs a whole row of the widest frame used here, 256 bytes,
    // past either end.
    static constexpr int kGuard = 256;
    static constexpr std::uint8_t kSentinel = 0xA5;

    // Bytes() is called while memory_ is being initialised, so it relies on width_, height_ and
    // depth_ being declared, and therefore set, before memory_. Reordering those members would
    // size the buffer from unset values.
    Canvas(int width, int height, int depth = 8, std::uint8_t background = 0)
        : width_(width), height_(height), depth_(depth),
          memory_(2 * kGuard + Bytes(), kSentinel) {
        // Only the frame takes the background. The guards keep the sentinel that the constructor
        // filled in.
        std::fill(frame(), frame() + Bytes(), background);
    }

    std::uint8_t* frame() { return memory_.data() + kGuard; }
    const std::uint8_t* frame() const { return memory_.data() + kGuard; }
    // The cast makes the whole product a std::size_t. The division comes last, so a packed frame
    // of 8 x 4 pixels at depth 4 gives 16 bytes.
    std::size_t Bytes() const { return static_cast<std::size_t>(width_) * height_ * depth_ / 8; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Holds for depth 8 alone, where a pixel is one byte and a row is width_ bytes. The caller
    // keeps x and y inside the frame; packed depths are read through Picture().
    std::uint8_t at(int x, int y) const { return frame()[y * width_ + x]; }
    // Copies the frame without its guards, so two canvases can be compared on picture alone and
    // the guards be checked separately.
    std::vector<std::uint8_t> Picture() const { return {frame(), frame() + Bytes()}; }

    // Walks both guards together, byte i before the frame and byte i after it. A stray write in
    // the sentinel's own value leaves no trace here, so tests that rely on this check must paint
    // in another colour.
    bool GuardsIntact() const {
        for (int i = 0; i < kGuard; ++i)
            if (memory_[i] != kSentinel || memory_[kGuard + Bytes() + i] != kSentinel) return false;
        return true;
    }

    // Depth 8 as text: '.' for 0, the digit for 1..9, '#' above.
    Rows Text() const {
        Rows rows;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x) {
                const int v = at(x, y);
                // A 7 becomes '7' and an 18 becomes '#', so the pictures in the tables tell
                // outline colour 1 from fill colour 2 while keeping one character per pixel.
                row += v == 0 ? '.' : v < 10 ? static_cast<char>('0' + v) : '#';
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    int width_, height_, depth_;
    std::vector<std::uint8_t> memory_;
};

// Rows, columns and the spans of non-zero pixels of a depth-8 canvas.
struct Extent {
    // The value -1 stands for an empty canvas, which is how the tests ask whether a command
    // painted nothing: they compare top with -1.
    int top = -1, bottom = -1, left = -1, right = -1;
};
Extent ExtentOf(const Canvas& c) {
    Extent e;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            if (c.at(x, y) == 0) continue;
            // Rows are visited from the top, so the first hit fixes the top and the latest hit is
            // the bottom. Columns start again in each row, so left and right need real
            // comparisons.
            if (e.top < 0) e.top = y;
            e.bottom = y;
            if (e.left < 0 || x < e.left) e.left = x;
            if (x > e.right) e.right = x;
        }
    return e;
}

// ---- TavPlotLine -------------------------------------------------------------

TEST(TavPlotLine, BresenhamStepsAndTieBreaksEitherWayRound) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        Rows picture;
    };
    // In the first case the exact line passes y = 0.5 at x = 1 and y = 1.5 at x = 3. Both ties
    // take the row of the next step seen from the left end, giving (1,1) and (3,2). The upward
    // case breaks its ties the same way, at (1,1) and (3,0).
    const Case cases[] = {
        {"shallow, the error reaching 0 steps y", 0, 0, 4, 2, {"1....", ".11..", "...11"}},
        {"shallow upward", 0, 2, 4, 0, {"...11", ".11..", "1...."}},
        {"steep", 0, 0, 1, 3, {"1.", "1.", ".1", ".1"}},
        {"45 degrees", 0, 0, 2, 2, {"1..", ".1.", "..1"}},
        {"one point", 1, 1, 1, 1, {"...", ".1.", "..."}},
    };
    for (const Case& c : cases) {
        // The expected picture also sets the frame size, so all its rows must have the same
        // length, and a new case needs no separate width or height.
        const int w = static_cast<int>(c.picture[0].size()), h = static_cast<int>(c.picture.size());
        // Both directions must give one picture. A stepper that started from whichever end came
        // first would break the ties of the shallow lines differently and fail the second pass.
        for (int reversed = 0; reversed < 2; ++reversed) {
            Canvas canvas(w, h);
            if (reversed)
                EXPECT_EQ(TavPlotLine(canvas.frame(), w, h, c.x1, c.y1, c.x0, c.y0, 1), 0);
            else
                EXPECT_EQ(TavPlotLine(canvas.frame(), w, h, c.x0, c.y0, c.x1, c.y1, 1), 0);
            EXPECT_EQ(canvas.Text(), c.picture) << c.name << (reversed ? ", reversed" : "");
        }
    }
}

TEST(TavPlotLine, PixelsOutsideTheFrameAreDropped) {
    Canvas canvas(4, 3);
    // The line runs from (-3,-3) to (6,6), yet only (0,0), (1,1) and (2,2) lie in a frame of 4 x
    // 3. Pixels are dropped one by one, so the visible part keeps the course it would have in a
    // larger frame.
    TavPlotLine(canvas.frame(), 4, 3, -3, -3, 6, 6, 1);
    EXPECT_EQ(canvas.Text(), (Rows{"1...", ".1..", "..1."}));
    EXPECT_TRUE(canvas.GuardsIntact());
}

// ---- TavDrawLine -------------------------------------------------------------

TEST(TavDrawLine, DegenerateLinesDrawNothing) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1, pen;
        int result;
    };
    // The third case fixes which test wins: coincident ends return 0 even at width 0, while width
    // 0 between distinct ends returns 1. Neither paints.
    const Case cases[] = {
        {"coincident ends, width 1", 5, 5, 5, 5, 1, 0},
        {"coincident ends, width 5", 5, 5, 5, 5, 5, 0},
        {"coincident ends, width 0", 5, 5, 5, 5, 0, 0},
        {"width 0", 1, 1, 8, 3, 0, 1},
    };
    for (const Case& c : cases) {
        Canvas canvas(12, 12);
        // Caps are switched on so that a round cap at a coincident end would show as painted
        // pixels.
        EXPECT_EQ(TavDrawLine(canvas.frame(), 12, 12, c.x0, c.y0, c.x1, c.y1, c.pen, 1, 1), c.result)
            << c.name;
        EXPECT_EQ(ExtentOf(canvas).top, -1) << c.name;
    }
}

// Straight lines cover exactly the pen's width; even widths have their extra
// line on side P: above a line drawn to the right, below one drawn to the
// left, right of one drawn downward, left of one drawn upward.
TEST(TavDrawLine, StraightLinesCoverThePenWidth) {
    struct Case {
        int x0, y0, x1, y1, pen;
        int first, last;  // rows of a horizontal line, columns of a vertical one
    };
    // Width 4 along row 10 shows the rule. Drawn to the right it covers rows 8 to 11, two above
    // the line and one below; drawn to the left it covers 9 to 12. Width 5 has two lines on both
    // sides and covers 8 to 12.
    const Case cases[] = {
        {0, 10, 20, 10, 5, 8, 12},  {0, 10, 20, 10, 4, 8, 11},  {20, 10, 0, 10, 4, 9, 12},
        {0, 10, 20, 10, 2, 9, 10},  {20, 10, 0, 10, 2, 10, 11}, {0, 10, 20, 10, 3, 9, 11},
        {0, 10, 20, 10, 9, 6, 14},  {0, 10, 20, 10, 8, 6, 13},  {10, 0, 10, 20, 5, 8, 12},
        {10, 0, 10, 20, 4, 9, 12},  {10, 20, 10, 0, 4, 8, 11},  {10, 0, 10, 20, 7, 7, 13},
    };
    for (const Case& c : cases) {
        Canvas canvas(24, 24);
        // Caps are off, because a cap would reach past the end points and upset both the end
        // checks and the pixel count below.
        TavDrawLine(canvas.frame(), 24, 24, c.x0, c.y0, c.x1, c.y1, c.pen, 1, 0);
        const Extent e = ExtentOf(canvas);
        const bool horizontal = c.y0 == c.y1;
        const std::string name = "(" + std::to_string(c.x0) + "," + std::to_string(c.y0) + ")-(" +
                                 std::to_string(c.x1) + "," + std::to_string(c.y1) + ") width " +
                                 std::to_string(c.pen);
        // The same two numbers serve both directions: rows for a horizontal line, columns for a
        // vertical one. No case in the table is slanted.
        EXPECT_EQ(horizontal ? e.top : e.left, c.first) << name;
        EXPECT_EQ(horizontal ? e.bottom : e.right, c.last) << name;
        // No caps: the line ends where its end points are, in every row.
        EXPECT_EQ(horizontal ? e.left : e.top, 0) << name;
        EXPECT_EQ(horizontal ? e.right : e.bottom, 20) << name;
        const int across = c.last - c.first + 1;
        int painted = 0;
        for (std::uint8_t v : canvas.Picture()) painted += v != 0;
        // The extent alone would not notice holes. End points 0 and 20 make 21 pixels along the
        // line, so width 5 must paint exactly 21 x 5 = 105.
        EXPECT_EQ(painted, 21 * across) << name;
    }
}

TEST(TavDrawLine, RoundCapsOnlyForCapsByteOneAndNeverAtWidthTwo) {
    struct Case {
        const char* name;
        int pen, caps;
        Rows picture;
    };
    // At width 3 the discs add one pixel beyond either end on row 5: (4,5) and (11,5). At width 4
    // the line covers rows 3 to 6, and the second pair of discs, centred on row 4, adds (4,4) and
    // (11,4).
    const Case cases[] = {
        {"width 3, caps 1: discs of radius 1 at the ends", 3, 1,
         {"............", "............", "............", "............",
          ".....111111.", "....11111111", ".....111111.", "............"}},
        {"width 3, caps byte 2 is off", 3, 2,
         {"............", "............", "............", "............",
          ".....111111.", ".....111111.", ".....111111.", "............"}},
        {"width 2, caps 1 is off", 2, 1,
         {"............", "............", "............", "............",
          ".....111111.", ".....111111.", "............", "............"}},
        {"width 4, caps 1: discs also at the first offset line's ends", 4, 1,
         {"............", "............", "............", ".....111111.",
          "....11111111", "....11111111", ".....111111.", "............"}},
    };
    for (const Case& c : cases) {
        // Twelve columns leave just enough room for the right-hand cap, which reaches column 11,
        // so none of these pictures depends on clipping.
        Canvas canvas(12, 8);
        TavDrawLine(canvas.frame(), 12, 8, 5, 5, 10, 5, c.pen, 1, c.caps);
        EXPECT_EQ(canvas.Text(), c.picture) << c.name;
    }
}

TEST(TavDrawLine, DiagonalWidthThreeWithFillerLines) {
    Canvas canvas(9, 8);
    // The pen's three lines are the diagonals from (2,2), (3,1) and (1,3). Between them lie pixels
    // such as (3,2) and (2,3) that belong to none of the three; the filler lines paint those, and
    // without them the stroke would look like a chequerboard.
    TavDrawLine(canvas.frame(), 9, 8, 2, 2, 5, 5, 3, 1, 0);
    EXPECT_EQ(canvas.Text(), (Rows{".........", "...1.....", ".1111....", ".11111...",
                                   "..11111..", "...1111..", "....1....", "........."}));
}

// Drawn the other way round an odd-width line swaps its walkers and their
// filler sides, so it must cover the same pixels: this ties the four filler
// directions together.
TEST(TavDrawLine, OddWidthsAreTheSameDrawnEitherWay) {
    std::mt19937 random(61);
    for (int i = 0; i < 400; ++i) {
        // End points stay within the 40 x 40 frame, but wide pens near its border are clipped, so
        // the comparison covers clipping in both directions too.
        const int x0 = random() % 40, y0 = random() % 40, x1 = random() % 40, y1 = random() % 40;
        // Gives the odd widths 1, 3, 5, 7, 9 and 11. Even widths must stay out, since their extra
        // line changes sides with the direction and the two pictures would rightly differ.
        const int pen = 1 + 2 * static_cast<int>(random() % 6);
        Canvas forward(40, 40), backward(40, 40);
        TavDrawLine(forward.frame(), 40, 40, x0, y0, x1, y1, pen, 3, 0);
        TavDrawLine(backward.frame(), 40, 40, x1, y1, x0, y0, pen, 3, 0);
        ASSERT_EQ(forward.Picture(), backward.Picture())
            << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") width " << pen;
    }
}

// ---- TavDrawEllipse and TavEllipsePen -----------------------------------------

TEST(TavDrawEllipse, SmallEllipsesWorkedByHand) {
    struct Case {
        const char* name;
        int rx, ry, pen, outlineOnly;
        Rows picture;  // centre in the middle
    };
    // Outline pixels are 1 and fill pixels 2. In the first picture the centre row is all 2, ends
    // included, because the outline leaves that row alone; with the fill off, the same row is
    // empty.
    const Case cases[] = {
        // The outline's last vertical stroke has y = 0, so no pixel at the
        // horizontal ends; the fill reaches them.
        {"rx 2, ry 1, outline and fill", 2, 1, 1, 0, {".......", "..111..", ".22222.", "..111..", "......."}},
        {"rx 2, ry 1, outline only", 2, 1, 1, 1, {".......", "..111..", ".......", "..111..", "......."}},
        {"radius 1 filled: the disc of a round cap", 1, 1, 1, 0, {".......", "...1...", "..222..", "...1...", "......."}},
        // Pen lengths 2, 2, 3 along the vertical strokes (the last one at
        // 45 degrees: 2 x sqrt 2 rounds to 3), then 2, 2 across.
        {"radius 3, pen 2", 3, 3, 2, 1,
         {".........", "...111...", "..11111..", ".11...11.", ".11...11.", ".11...11.", "..11111..", "...111...", "........."}},
        // Stretched pen: a = (3 / 5)^4, so the horizontal stroke at (2, 3) is
        // 2 x sqrt(1 + a 9 / 4) = 2.27, rounded 2, and leaves the centre
        // column open in rows cy -+ 3 (squares in place of fourth powers
        // would give 2.69, rounded 3, and close it).
        {"rx 3, ry 5, pen 2", 3, 5, 2, 1,
         {".........", "...111...", "..11111..", "..11.11..", ".11...11.", ".11...11.", ".11...11.",
          ".11...11.", ".11...11.", "..11.11..", "..11111..", "...111...", "........."}},
    };
    for (const Case& c : cases) {
        // Heights and widths in the table are odd, so w / 2 and h / 2 name the true middle. The
        // last picture is 9 x 13 and has its centre at (4, 6).
        const int w = static_cast<int>(c.picture[0].size()), h = static_cast<int>(c.picture.size());
        Canvas canvas(w, h);
        // Start and end angle both 0 ask for the whole ellipse here, not for an empty arc.
        EXPECT_EQ(TavDrawEllipse(canvas.frame(), w, h, w / 2, h / 2, c.rx, c.ry, 0, 0, c.pen, 1, 2, c.outlineOnly), 0);
        EXPECT_EQ(canvas.Text(), c.picture) << c.name;
    }
}

TEST(TavDrawEllipse, DegenerateOperandsAndArcs) {
    struct Case {
        const char* name;
        int rx, ry, start, end, pen, outlineOnly;
        bool drawsSomething, filled;
    };
    // Equal angles have two meanings: 10 to 10 draws nothing, while 0 to 0 is the whole ellipse.
    // An arc whose start lies beyond its end, such as 200 to 50, does not wrap round through 0 but
    // draws nothing.
    const Case cases[] = {
        {"radius x 0", 0, 5, 0, 0, 1, 0, false, false},
        {"radius y 0", 5, 0, 0, 0, 1, 0, false, false},
        {"pen width 0", 5, 5, 0, 0, 0, 0, false, false},
        {"start 10, end 10", 5, 5, 10, 10, 1, 0, false, false},
        {"start 200, end 50", 5, 5, 200, 50, 1, 0, false, false},
        {"start 0, end 0 is the whole ellipse", 5, 5, 0, 0, 1, 0, true, true},
        {"an arc is never filled", 5, 5, 0, 200, 1, 0, true, false},
        {"outline only: any non-zero byte", 5, 5, 0, 0, 1, 9, true, false},
    };
    for (const Case& c : cases) {
        Canvas canvas(16, 16);
        TavDrawEllipse(canvas.frame(), 16, 16, 8, 8, c.rx, c.ry, c.start, c.end, c.pen, 1, 2, c.outlineOnly);
        bool any = false, fill = false;
        // The outline is colour 1 and the fill colour 2, so one pass answers both questions: any
        // non-zero byte means something was drawn, and a 2 means that it was filled.
        for (std::uint8_t v : canvas.Picture()) any |= v != 0, fill |= v == 2;
        EXPECT_EQ(any, c.drawsSomething) << c.name;
        EXPECT_EQ(fill, c.filled) << c.name;
    }
}

TEST(TavEllipsePen, PointAnglesAndStrokeLimits) {
    struct Case {
        const char* name;
        int x, y, start, end, length, horizontal;
        Rows picture;  // centre (4, 4)
    };
    // Angles count 256 to a full turn and grow clockwise on the screen from the right: 32 is the
    // lower right point, 96 the lower left, 160 the upper left and 224 the upper right. Both
    // limits are inclusive, as 32 to 96 keeps two points and 33 to 95 none.
    const Case cases[] = {
        // The points at (2, 2) have the angles 32, 96, 160 and 224.
        {"all four points", 2, 2, 0, 0, 1, 0,
         {".........", ".........", "..1...1..", ".........", ".........", ".........", "..1...1..", ".........", "........."}},
        {"angles 32 to 96: the lower two", 2, 2, 32, 96, 1, 0,
         {".........", ".........", ".........", ".........", ".........", ".........", "..1...1..", ".........", "........."}},
        {"angles 33 to 95: none", 2, 2, 33, 95, 1, 0, Rows(9, ".........")},
        {"angles 200 to 255: the upper right", 2, 2, 200, 255, 1, 0,
         {".........", ".........", "......1..", ".........", ".........", ".........", ".........", ".........", "........."}},
        {"vertical strokes toward the centre", 2, 2, 0, 0, 2, 0,
         {".........", ".........", "..1...1..", "..1...1..", ".........", "..1...1..", "..1...1..", ".........", "........."}},
        {"vertical stroke limited to 2y", 3, 1, 0, 0, 9, 0,
         {".........", ".........", ".........", ".1.....1.", ".1.....1.", ".1.....1.", ".........", ".........", "........."}},
        {"horizontal strokes limited to 2x", 1, 3, 0, 0, 9, 1,
         {".........", "...111...", ".........", ".........", ".........", ".........", ".........", "...111...", "........."}},
    };
    for (const Case& c : cases) {
        Canvas canvas(9, 9);
        // The length 9 in the last two cases is far more than fits. For y = 1 it is cut to 2, so
        // the upper stroke covers rows 3 and 4 and the lower one rows 5 and 4. They meet in the
        // centre row without running past the opposite point.
        TavEllipsePen(canvas.frame(), 9, 9, 4, 4, c.x, c.y, c.start, c.end, c.length, 1, c.horizontal);
        EXPECT_EQ(canvas.Text(), c.picture) << c.name;
    }
}

// The outline starts from the set-up terms whether or not the ellipse is
// filled, so it is the same set of pixels either way; whole ellipses are
// symmetric about both axes through the centre.
TEST(TavDrawEllipse, OutlineIndependentOfTheFillAndSymmetric) {
    struct Case {
        int rx, ry, pen;
    };
    // The mix has circles, flat and tall ellipses, and pens wider than the smaller radius, such as
    // pen 9 against 30 and pen 5 against 7, down to an ellipse of height radius 1.
    const Case cases[] = {{1, 1, 1},   {5, 3, 1},   {3, 9, 2},    {12, 12, 4},  {40, 7, 3},
                          {7, 40, 5},  {60, 59, 1}, {100, 30, 9}, {120, 120, 2}, {127, 1, 1}};
    // With the centre at 128 a radius of 127 reaches columns 1 to 255, so the largest case still
    // fits the frame whole and its symmetry is not spoiled by clipping.
    constexpr int kSize = 256, kC = 128;
    for (const Case& c : cases) {
        Canvas filled(kSize, kSize), outline(kSize, kSize);
        TavDrawEllipse(filled.frame(), kSize, kSize, kC, kC, c.rx, c.ry, 0, 0, c.pen, 1, 2, 0);
        TavDrawEllipse(outline.frame(), kSize, kSize, kC, kC, c.rx, c.ry, 0, 0, c.pen, 1, 2, 1);
        const std::string name = "rx " + std::to_string(c.rx) + " ry " + std::to_string(c.ry) +
                                 " pen " + std::to_string(c.pen);
        int differences = 0, asymmetric = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Compares just the places of colour 1. The fill's 2 inside the first canvas and
                // the 0 in the second both count as not outline.
                differences += (filled.at(x, y) == 1) != (outline.at(x, y) == 1);
                // Mirrors the pixel about the centre: x = 100 goes to 156. Column 0 and row 0
                // would go to 256, outside the frame, so the check below passes over them.
                const int mx = 2 * kC - x, my = 2 * kC - y;
                if (mx < kSize && my < kSize)
                    asymmetric += filled.at(x, y) != filled.at(mx, y) || filled.at(x, y) != filled.at(x, my);
            }
        EXPECT_EQ(differences, 0) << name;
        EXPECT_EQ(asymmetric, 0) << name;
    }
}

// Radii of about 180 and more overflow 32-bit midpoint terms. A filled ellipse
// of large radii still covers what lies well inside it and nothing well
// outside, and its thin outline stays on the curve.
TEST(TavDrawEllipse, LargeRadii) {
    struct Case {
        int cx, cy, rx, ry;
    };
    // For centre (128, 128) and radii 200 the farthest corner lies 181 pixels away, a relative
    // distance of 0.905, so the whole frame must be fill. The case centred in a corner shows one
    // quarter of the curve, and the flat and tall ones cross the frame from side to side.
    const Case cases[] = {{128, 128, 200, 200}, {128, 128, 255, 255}, {128, 128, 255, 190},
                          {0, 255, 255, 255},   {128, 128, 250, 60},  {128, 128, 60, 250}};
    constexpr int kSize = 256;
    for (const Case& c : cases) {
        Canvas filled(kSize, kSize), outline(kSize, kSize);
        TavDrawEllipse(filled.frame(), kSize, kSize, c.cx, c.cy, c.rx, c.ry, 0, 0, 1, 1, 2, 0);
        TavDrawEllipse(outline.frame(), kSize, kSize, c.cx, c.cy, c.rx, c.ry, 0, 0, 1, 1, 2, 1);
        const std::string name = "centre " + std::to_string(c.cx) + "," + std::to_string(c.cy) +
                                 " radii " + std::to_string(c.rx) + "," + std::to_string(c.ry);
        int wrongInside = 0, wrongOutside = 0, offCurve = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Dividing by the radii turns the ellipse into a unit circle, so r is 1 on the
                // curve whatever its shape. The divisions are done in double, as integers would
                // cut the fractions off.
                const double u = (x - c.cx) / double(c.rx), v = (y - c.cy) / double(c.ry);
                const double r = std::sqrt(u * u + v * v);
                // The band from 0.97 to 1.03 leaves room for rounding near the curve; at radius
                // 200 it is 6 pixels to either side. Inside it the filled picture is not judged.
                if (r < 0.97) wrongInside += filled.at(x, y) != 2;
                if (r > 1.03) wrongOutside += filled.at(x, y) != 0;
                // An outline that missed the frame altogether would pass this check, which limits
                // where painted pixels may lie but does not demand that there be some.
                if (outline.at(x, y) != 0 && std::fabs(r - 1) > 0.03) ++offCurve;
            }
        EXPECT_EQ(wrongInside, 0) << name;
        EXPECT_EQ(wrongOutside, 0) << name;
        EXPECT_EQ(offCurve, 0) << name;
    }
}

// ---- TavDrawRectangle, TavDrawPolygon, TavDrawPolyline -------------------------

TEST(TavDrawRectangle, FillThenOutlineInAnyCornerOrder) {
    // Both opposite corners belong to the outline: corners 2 and 5 give a frame four pixels wide
    // with a fill of 2 x 2. Unlike a polygon's fill, the rectangle's border takes in the right
    // column and the bottom row.
    const Rows both = {"........", "........", "..1111..", "..1221..", "..1221..", "..1111..", "........"};
    const Rows outlineOnly = {"........", "........", "..1111..", "..1..1..", "..1..1..", "..1111..", "........"};
    struct Case {
        const char* name;
        int x0, y0, x1, y1, outlineOnly;
        // Refers to one of the two pictures above instead of copying it, so those must outlive the
        // table, which they do as locals of the same test.
        const Rows& picture;
    };
    const Case cases[] = {
        {"ordered corners", 2, 2, 5, 5, 0, both},
        {"swapped corners", 5, 5, 2, 2, 0, both},
        {"mixed corners", 2, 5, 5, 2, 0, both},
        {"outline only, byte 1", 2, 2, 5, 5, 1, outlineOnly},
        {"outline only, byte 200", 2, 2, 5, 5, 200, outlineOnly},
    };
    // The cases with corner coordinates exchanged expect the very picture of the ordered one, so
    // the command has to work from the smaller and larger value of each axis on its own.
    for (const Case& c : cases) {
        Canvas canvas(8, 7);
        EXPECT_EQ(TavDrawRectangle(canvas.frame(), 8, 7, c.x0, c.y0, c.x1, c.y1, 1, 1, 2, c.outlineOnly), 0);
        EXPECT_EQ(canvas.Text(), c.picture) << c.name;
    }
}

TEST(TavDrawRectangle, ClippedToTheFrame) {
    Canvas canvas(6, 4);
    TavDrawRectangle(canvas.frame(), 6, 4, 3, 1, 250, 240, 3, 1, 2, 0);
    // Width 3 puts the left edge on columns 2 to 4 and the top edge on rows 0 to 2. Pixel (2,0)
    // stays empty because the corner is a disc of radius 1 around (3,1), not a square. The single
    // 2 at (5,3) is the first fill pixel beyond both edges.
    EXPECT_EQ(canvas.Text(), (Rows{"...111", "..1111", "..1111", "..1112"}));
    EXPECT_TRUE(canvas.GuardsIntact());
    Canvas beyond(6, 4);
    // The rectangle starts at column 10 of a frame six wide. Clamping its edges to the last column
    // and painting there would be wrong, so the canvas has to stay empty.
    TavDrawRectangle(beyond.frame(), 6, 4, 10, 0, 20, 3, 1, 1, 2, 0);
    EXPECT_EQ(ExtentOf(beyond).top, -1);
}

// Even-odd rule straight from its definition, pixel by pixel.
bool InsidePolygon(const std::vector<std::uint8_t>& xs, const std::vector<std::uint8_t>& ys, int x, int y) {
    const int n = static_cast<int>(xs.size());
    bool inside = false;
    for (int m = 0; m < n; ++m) {
        // Pairs each vertex with the one before it. Adding n before the modulo lets vertex 0 take
        // n - 1, which closes the polygon, without a negative index. The values are widened so
        // that the products below are formed in 64 bits.
        const long long xm = xs[m], ym = ys[m], xp = xs[(m + n - 1) % n], yp = ys[(m + n - 1) % n];
        // An edge owns its upper end but not its lower, so a vertex shared by two edges is not
        // counted twice and horizontal edges drop out. The crossing test is multiplied by (yp -
        // ym) squared, which removes the division and keeps the sign. For a square from 1 to 5, x
        // = 1 passes one crossing and is inside; x = 5 passes none.
        if ((ym <= y && y < yp) || (yp <= y && y < ym))
            if ((yp - ym) * (yp - ym) * (x - xm) < (xp - xm) * (y - ym) * (yp - ym)) inside = !inside;
    }
    return inside;
}

TEST(TavDrawPolygon, FilledByTheEvenOddRuleWithHalfOpenEdges) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> xs, ys;
        Rows picture;
    };
    // In the triangle the slanted edge runs along x = 4 - y, and a pixel on it stays out: row 0
    // fills columns 0 to 3 and row 3 just column 0.
    const Case cases[] = {
        {"square: right column and bottom row stay out", {1, 5, 5, 1}, {1, 1, 5, 5},
         {"......", ".2222.", ".2222.", ".2222.", ".2222.", "......"}},
        {"triangle", {0, 4, 0}, {0, 0, 4}, {"2222.", "222..", "22...", "2....", "....."}},
        {"two vertices fill nothing", {1, 4}, {1, 4}, Rows(5, ".....")},
        {"one vertex fills nothing", {2}, {2}, Rows(5, ".....")},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.picture[0].size()), h = static_cast<int>(c.picture.size());
        Canvas canvas(w, h);
        // Pen width 0 suppresses the outline but not the fill, so the pictures show the fill rule
        // with nothing painted over its edges.
        EXPECT_EQ(TavDrawPolygon(canvas.frame(), w, h, static_cast<int>(c.xs.size()), c.xs.data(),
                                 c.ys.data(), 0, 1, 2, 0),
                  0);
        EXPECT_EQ(canvas.Text(), c.picture) << c.name;
    }
}

TEST(TavDrawPolygon, TheSquareOfTenWithAndWithoutOutline) {
    const std::uint8_t xs[] = {2, 10, 10, 2}, ys[] = {2, 2, 10, 10};
    Canvas fill(12, 12), outline(12, 12), none(12, 12);
    TavDrawPolygon(fill.frame(), 12, 12, 4, xs, ys, 0, 1, 2, 0);
    TavDrawPolygon(outline.frame(), 12, 12, 4, xs, ys, 1, 1, 2, 0);
    // Valid arrays with a count of 0: the count alone decides, and neither outline nor fill may
    // appear.
    TavDrawPolygon(none.frame(), 12, 12, 0, xs, ys, 1, 1, 2, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // The outline includes columns and rows 2 and 10, while the fill stops at 9. The two
            // differ by one on the right and at the bottom, which is why they are described by
            // separate conditions.
            const bool edge = (x == 2 || x == 10 || y == 2 || y == 10) && x >= 2 && x <= 10 && y >= 2 && y <= 10;
            const bool inner = x >= 2 && x <= 9 && y >= 2 && y <= 9;
            EXPECT_EQ(fill.at(x, y), inner ? 2 : 0) << x << "," << y;
            // On column 2 and row 2 both conditions hold and the outline's 1 is expected, so the
            // fill has to be painted first and the outline over it.
            EXPECT_EQ(outline.at(x, y), edge ? 1 : inner ? 2 : 0) << x << "," << y;
        }
    EXPECT_EQ(ExtentOf(none).top, -1);
}

// Random, often self-crossing polygons in frames smaller and larger than
// their vertices: the fill is the even-odd rule at every pixel.
TEST(TavDrawPolygon, FillMatchesTheRuleOnRandomPolygons) {
    std::mt19937 random(64);
    for (int i = 0; i < 300; ++i) {
        // Frames are 1 to 80 pixels a side and the vertices run from 0 to 95, so in any of these
        // frames a polygon may extend past the right or bottom border.
        const int w = 1 + random() % 80, h = 1 + random() % 80;
        const int n = 1 + random() % (i < 20 ? 300 : 12);  // also past one byte of vertices
        std::vector<std::uint8_t> xs(n), ys(n);
        for (int k = 0; k < n; ++k) xs[k] = random() % 96, ys[k] = random() % 96;
        Canvas canvas(w, h);
        TavDrawPolygon(canvas.frame(), w, h, n, xs.data(), ys.data(), 0, 1, 2, 0);
        // Mismatches are counted and asserted once per polygon, which keeps a broken fill from
        // printing thousands of messages. The message then names the polygon and its frame.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += canvas.at(x, y) != (InsidePolygon(xs, ys, x, y) ? 2 : 0);
        ASSERT_EQ(wrong, 0) << "polygon " << i << " of " << n << " vertices in " << w << "x" << h;
        ASSERT_TRUE(canvas.GuardsIntact());
    }
}

TEST(TavDrawPolyline, OpenPathWithRoundCaps) {
    const std::uint8_t xs[] = {1, 5, 5}, ys[] = {1, 1, 4};
    Canvas path(7, 6), single(7, 6), thick(7, 6), lines(7, 6);
    EXPECT_EQ(TavDrawPolyline(path.frame(), 7, 6, 3, xs, ys, 1, 1), 0);
    // The path stops at (5,4) with no line back to (1,1), which is the difference from a polygon
    // with the same vertices.
    EXPECT_EQ(path.Text(), (Rows{".......", ".11111.", ".....1.", ".....1.", ".....1.", "......."}));
    // A single vertex has no segment to draw, and even with width 3 it leaves no cap behind.
    TavDrawPolyline(single.frame(), 7, 6, 1, xs, ys, 3, 1);
    EXPECT_EQ(ExtentOf(single).top, -1);
    // Each segment is a line with round caps.
    TavDrawPolyline(thick.frame(), 7, 6, 3, xs, ys, 3, 1);
    // The shared vertex (5,1) gets a cap from both lines. Painting it twice in one colour changes
    // nothing, so this picture also holds for a path that draws the joint once.
    TavDrawLine(lines.frame(), 7, 6, 1, 1, 5, 1, 3, 1, 1);
    TavDrawLine(lines.frame(), 7, 6, 5, 1, 5, 4, 3, 1, 1);
    EXPECT_EQ(thick.Picture(), lines.Picture());
}

// ---- The covering fills --------------------------------------------------------

TEST(TavFillHalfPlane, PaintsTheLeftSideOfTheDirection) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        // Lambdas that capture nothing convert to this plain function pointer, so every rule in
        // the table must depend on x and y alone.
        bool (*painted)(int x, int y);
    };
    // Left is meant as seen when travelling from the first point to the second with y growing
    // downward. The last case goes up along column 200, so its left side is x < 200 and takes in
    // the whole 16 x 16 frame. Pixels exactly on the line stay unpainted.
    const Case cases[] = {
        {"rightward along row 10: rows 0 to 9", 0, 10, 10, 10, [](int, int y) { return y < 10; }},
        {"leftward along row 10: rows 11 on", 10, 10, 0, 10, [](int, int y) { return y > 10; }},
        {"downward along column 5: columns 6 on", 5, 0, 5, 10, [](int x, int) { return x > 5; }},
        {"diagonal: strictly above it", 0, 0, 4, 4, [](int x, int y) { return x > y; }},
        {"coincident points: nothing", 3, 3, 3, 3, [](int, int) { return false; }},
        {"points outside the frame", 200, 255, 200, 0, [](int, int) { return true; }},
    };
    for (const Case& c : cases) {
        Canvas canvas(16, 16);
        EXPECT_EQ(TavFillHalfPlane(canvas.frame(), 16, 16, c.x0, c.y0, c.x1, c.y1, 7), 0);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) wrong += canvas.at(x, y) != (c.painted(x, y) ? 7 : 0);
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(TavFillHalfPlane, RandomLinesMatchThePixelRule) {
    std::mt19937 random(17);
    for (int i = 0; i < 2000; ++i) {
        const int w = 1 + random() % 64, h = 1 + random() % 64;
        // Half of the points lie in the frame or near it, the others anywhere.
        const int spanX = i % 2 ? 256 : w + 8, spanY = i % 2 ? 256 : h + 8;
        // Points may coincide by chance, above all in small frames. The rule below then gives 0
        // for each pixel, so nothing is expected to be painted.
        const int x0 = random() % spanX, y0 = random() % spanY, x1 = random() % spanX, y1 = random() % spanY;
        Canvas canvas(w, h);
        TavFillHalfPlane(canvas.frame(), w, h, x0, y0, x1, y1, 7);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The cross product of the direction and the vector to the pixel; with y downward
                // a negative value is the left side. For (0,10) to (10,10) it is 10 x (y - 10),
                // negative for y below 10. It stays within about 130,000 in size, so int is
                // enough.
                const bool left = (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) < 0;
                wrong += canvas.at(x, y) != (left ? 7 : 0);
            }
        ASSERT_EQ(wrong, 0) << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << ") in " << w << "x" << h;
        ASSERT_TRUE(canvas.GuardsIntact());
    }
}

// Everything outside the box, then the corners: every pixel but the strict
// interior of the ellipse, unless the box clamped to the frame has lost its
// width or height (then only the corners inside the frame).
bool OutsideEllipse(int w, int h, int cx, int cy, int rx, int ry, int x, int y) {
    // With radii of 255 the product A2 x B2 is 4,228,250,625, beyond a signed 32-bit integer, so
    // all terms are formed in 64 bits.
    const long long k = y - cy, l = x - cx, A2 = 1LL * rx * rx, B2 = 1LL * ry * ry;
    const int left = std::clamp(cx - rx, 0, w - 1), right = std::clamp(cx + rx, 0, w - 1);
    const int top = std::clamp(cy - ry, 0, h - 1), bottom = std::clamp(cy + ry, 0, h - 1);
    // Equal clamped edges mean that the box has shrunk to one column or row. With centre 18,
    // radius 3 and a frame 16 wide, both 15 and 21 clamp to 15, so the surroundings stay
    // unpainted.
    const bool boxPaints = left != right && top != bottom;
    const bool inBox = x >= left && x <= right && y >= top && y <= bottom;
    if (!inBox) return boxPaints;
    // A clamped box can hold pixels that the real one does not. For centre 40 and radius 20 the
    // box clamps to column 15, which lies 25 from the centre, so it must not be painted as a
    // corner.
    if (std::abs(k) > ry || std::abs(l) > rx) return false;
    // The comparison includes equality, so pixels exactly on the curve are painted. For radius 1
    // only the centre stays free, since a neighbour gives 1 >= 1.
    return A2 * k * k + B2 * l * l >= A2 * B2;
}

TEST(TavFillOutsideEllipse, PaintsAllButTheStrictInterior) {
    struct Case {
        const char* name;
        int w, h, cx, cy, rx, ry;
    };
    // In the last case just column 15 is left of the box. It lies 3 from the centre, exactly the
    // radius, so its rows 5 to 11 are painted although the rest of the frame is not.
    const Case cases[] = {
        {"inside the frame", 16, 12, 7, 5, 4, 3},
        {"circle of radius 1", 8, 8, 4, 4, 1, 1},
        {"large radii: 64-bit terms", 256, 256, 128, 128, 250, 250},
        {"large radii near the corner", 256, 200, 255, 0, 255, 180},
        {"box wholly right of the frame", 16, 16, 40, 8, 20, 4},
        {"box of one column after clamping", 16, 16, 18, 8, 3, 3},
    };
    for (const Case& c : cases) {
        Canvas canvas(c.w, c.h);
        EXPECT_EQ(TavFillOutsideEllipse(canvas.frame(), c.w, c.h, c.cx, c.cy, c.rx, c.ry, 9), 0);
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                wrong += canvas.at(x, y) != (OutsideEllipse(c.w, c.h, c.cx, c.cy, c.rx, c.ry, x, y) ? 9 : 0);
        EXPECT_EQ(wrong, 0) << c.name;
        EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
    }
    Canvas right(16, 16);
    TavFillOutsideEllipse(right.frame(), 16, 16, 40, 8, 20, 4, 9);
    EXPECT_EQ(ExtentOf(right).top, -1) << "a box wholly right of the frame paints nothing at all";
    // Either radius being 0 turns the command into a no-op, so both calls can share one canvas and
    // one check.
    Canvas zero(16, 16);
    TavFillOutsideEllipse(zero.frame(), 16, 16, 8, 8, 0, 5, 9);
    TavFillOutsideEllipse(zero.frame(), 16, 16, 8, 8, 5, 0, 9);
    EXPECT_EQ(ExtentOf(zero).top, -1);
}

TEST(TavFillOutsideEllipse, RandomEllipsesMatchThePixelRule) {
    std::mt19937 random(18);
    for (int i = 0; i < 300; ++i) {
        // Widths are multiples of 8, from 8 to 256, while heights take any value from 1 to 256.
        const int w = 8 * (1 + random() % 32), h = 1 + random() % 256;
        const int cx = random() % 256, cy = random() % 256, rx = random() % 256, ry = random() % 256;
        Canvas canvas(w, h);
        TavFillOutsideEllipse(canvas.frame(), w, h, cx, cy, rx, ry, 9);
        // Radii start at 0 in this test. The rule function does not treat that case itself, so the
        // expectation below asks for positive radii first and otherwise for an empty canvas.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += canvas.at(x, y) !=
                         (rx > 0 && ry > 0 && OutsideEllipse(w, h, cx, cy, rx, ry, x, y) ? 9 : 0);
        ASSERT_EQ(wrong, 0) << "centre " << cx << "," << cy << " radii " << rx << "," << ry << " in "
                            << w << "x" << h;
    }
}

TEST(TavFillOutsideRect, FillBytesByDepth) {
    struct Case {
        int depth;
        std::uint8_t colour, fill;
    };
    // At depth 1 both 1 and 77 give a full byte. At depth 2 the values 0 to 3 repeat four times,
    // while 7 is expected unchanged as 0x07. At depth 4, 18 is 0x12, and 0x12 << 4 | 0x12 cut to a
    // byte is 0x32, so its two nibbles differ.
    const Case cases[] = {
        {1, 0, 0x00}, {1, 1, 0xFF},  {1, 77, 0xFF}, {2, 0, 0x00},  {2, 1, 0x55},   {2, 2, 0xAA},
        {2, 3, 0xFF}, {2, 7, 0x07},  {4, 0, 0x00},  {4, 5, 0x55},  {4, 15, 0xFF},  {4, 18, 0x32},
        {8, 0, 0x00}, {8, 18, 0x12}, {8, 255, 0xFF},
    };
    for (const Case& c : cases) {
        // The rectangle is the last pixel column of rows 1 and 2: the rows
        // above and below and the first byte of the rows between are whole
        // fill bytes.
        const int w = 64 / c.depth;
        // A width of 64 / depth makes a row 8 bytes long at every depth. That is what lets the
        // fixed indices below work: byte 0 opens row 0, byte 8 opens row 1 and byte 31 closes row
        // 3.
        Canvas canvas(w, 4, c.depth);
        // The rectangle has distinct left and right edges on purpose, because equal ones paint
        // nothing at depths 1 and 8.
        TavFillOutsideRect(canvas.frame(), w, 4, TavRect{w - 2, 1, w - 1, 2}, c.colour, c.depth);
        const std::vector<std::uint8_t> p = canvas.Picture();
        EXPECT_EQ(p[0], c.fill) << "depth " << c.depth << " colour " << int(c.colour);
        EXPECT_EQ(p[8], c.fill) << "depth " << c.depth << " colour " << int(c.colour);
        EXPECT_EQ(p[31], c.fill) << "depth " << c.depth << " colour " << int(c.colour);
    }
}

TEST(TavFillOutsideRect, BytesAroundTheRectangleAtEveryDepth) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        int w, h, depth;
        TavRect rect;
        std::uint8_t colour, background;
        Bytes picture;
    };
    // In the first case column 5 is the nibble right of the rectangle and becomes 3, the fill
    // byte's high nibble, though it sits in the low half of its byte; columns 6 and 7 then get 3
    // and 2. At depth 1, 0xE0 and 0x07 are columns 0 to 2 and 13 to 15, around the rectangle's 3
    // to 12.
    const Case cases[] = {
        {"depth 4: the low nibble right of the edge takes 0x32 >> 4", 8, 4, 4, {1, 1, 4, 2}, 18, 0x00,
         {0x32, 0x32, 0x32, 0x32, 0x30, 0x00, 0x03, 0x32, 0x30, 0x00, 0x03, 0x32, 0x32, 0x32, 0x32, 0x32}},
        {"depth 4: edges in the wrong order", 8, 4, 4, {4, 2, 1, 1}, 18, 0x00,
         {0x32, 0x32, 0x32, 0x32, 0x30, 0x00, 0x03, 0x32, 0x30, 0x00, 0x03, 0x32, 0x32, 0x32, 0x32, 0x32}},
        {"depth 1: bits around columns 3 to 12", 16, 3, 1, {3, 0, 12, 1}, 1, 0x00,
         {0xE0, 0x07, 0xE0, 0x07, 0xFF, 0xFF}},
        {"depth 1: the kept bits of the edge bytes stay", 16, 3, 1, {3, 0, 12, 1}, 0, 0xFF,
         {0x1F, 0xF8, 0x1F, 0xF8, 0x00, 0x00}},
        {"depth 2: right edge at the end of the row", 8, 3, 2, {2, 1, 7, 2}, 2, 0x00,
         {0xAA, 0xAA, 0xA0, 0x00, 0xA0, 0x00}},
        {"depth 2: one column wide", 8, 3, 2, {2, 0, 2, 2}, 1, 0x00,
         {0x51, 0x55, 0x51, 0x55, 0x51, 0x55}},
        {"depth 8: columns and rows around, edges clamped", 4, 4, 8, {-5, 1, 2, 300}, 7, 0x00,
         {7, 7, 7, 7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 7}},
        {"depth 8: inner rectangle", 4, 4, 8, {1, 1, 2, 2}, 7, 0x00,
         {7, 7, 7, 7, 7, 0, 0, 7, 7, 0, 0, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        // The background is chosen per case. Colour 0 on a 0xFF background shows that bits inside
        // the rectangle are kept, which a zero background could not tell from bits cleared by
        // mistake.
        Canvas canvas(c.w, c.h, c.depth, c.background);
        EXPECT_EQ(TavFillOutsideRect(canvas.frame(), c.w, c.h, c.rect, c.colour, c.depth), 0);
        // Compares raw bytes, not pixels, so the order of pixels within a byte is checked as well:
        // the leftmost pixel sits in the highest bits.
        EXPECT_EQ(canvas.Picture(), c.picture) << c.name;
        EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
    }
}

TEST(TavFillOutsideRect, DegenerateRectanglesPaintNothing) {
    struct Case {
        const char* name;
        int w, h, depth;
        TavRect rect;
    };
    // A rectangle wholly outside clamps to a single column or row: 9 to 20 in a frame of 8 becomes
    // 7 to 7. Equal left and right edges are listed for depths 1 and 8 but not for 2, where a
    // column inside the frame does get its surroundings painted.
    const Case cases[] = {
        {"top equals bottom", 8, 8, 8, {1, 3, 5, 3}},
        {"depth 8, left equals right", 8, 8, 8, {4, 1, 4, 5}},
        {"depth 1, left equals right", 16, 8, 1, {4, 1, 4, 5}},
        {"wholly right of the frame", 8, 8, 8, {9, 1, 20, 5}},
        {"wholly right of the frame at depth 2", 8, 8, 2, {9, 1, 20, 5}},
        {"wholly left of the frame at depth 4", 8, 8, 4, {-9, 1, -2, 5}},
        {"wholly below the frame", 8, 8, 8, {1, 9, 5, 20}},
        {"depth 3 is no depth", 8, 8, 3, {1, 1, 5, 5}},
    };
    for (const Case& c : cases) {
        // A canvas of depth 3 would not have whole-byte rows, so that case uses a buffer of depth
        // 8. The command still receives 3 and has to leave it alone.
        Canvas canvas(c.w, c.h, c.depth == 3 ? 8 : c.depth);
        TavFillOutsideRect(canvas.frame(), c.w, c.h, c.rect, 1, c.depth);
        EXPECT_EQ(canvas.Picture(), std::vector<std::uint8_t>(canvas.Bytes(), 0)) << c.name;
    }
}

// At depth 8 and with colours of one pixel at the packed depths, a painted
// frame is exactly the outside of the clamped rectangle.
TEST(TavFillOutsideRect, RandomRectanglesLeaveExactlyTheirInside) {
    std::mt19937 random(19);
    const int depths[] = {1, 2, 4, 8};
    for (int i = 0; i < 2000; ++i) {
        const int depth = depths[random() % 4];
        // A width that is a multiple of 8 makes rows end on a byte boundary even at depth 1, which
        // the byte index below relies on.
        const int w = 8 * (1 + random() % 8), h = 1 + random() % 20;
        // The colour is 1 up to the largest value a pixel can hold, so 1 at depth 1 and 1 to 15 at
        // depth 4. Zero is left out because painted pixels would look like untouched ones.
        const int colour = 1 + random() % ((1 << depth) - 1);
        // Edges run from -8 to 71 across and -4 to 25 down, in either order, so the rectangle may
        // be swapped, partly outside or wholly outside the frame.
        TavRect rect{static_cast<int>(random() % 80) - 8, static_cast<int>(random() % 30) - 4,
                     static_cast<int>(random() % 80) - 8, static_cast<int>(random() % 30) - 4};
        Canvas canvas(w, h, depth);
        TavFillOutsideRect(canvas.frame(), w, h, rect, static_cast<std::uint8_t>(colour), depth);
        ASSERT_TRUE(canvas.GuardsIntact());
        // Sorting comes before clamping, so that swapped edges name the same rectangle as ordered
        // ones. Both edges are inclusive.
        const int left = std::clamp(std::min(rect.left, rect.right), 0, w - 1);
        const int right = std::clamp(std::max(rect.left, rect.right), 0, w - 1);
        const int top = std::clamp(std::min(rect.top, rect.bottom), 0, h - 1);
        const int bottom = std::clamp(std::max(rect.top, rect.bottom), 0, h - 1);
        const std::vector<std::uint8_t> p = canvas.Picture();
        bool any = false;
        for (std::uint8_t b : p) any |= b != 0;
        // An empty picture is also right when the rectangle covers the whole frame and leaves
        // nothing outside to paint.
        if (!any) continue;  // a degenerate rectangle, as the table above pins down
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Takes one pixel out of its byte, the leftmost from the highest bits. At depth 2,
                // x = 5 starts at bit 10, so it is in byte 1 of its row and is shifted down by 8 -
                // 2 - 2 = 4 before the mask.
                const int bit = x * depth, value = (p[y * w * depth / 8 + bit / 8] >> (8 - depth - bit % 8)) &
                                                   ((1 << depth) - 1);
                const bool inside = x >= left && x <= right && y >= top && y <= bottom;
                wrong += value != (inside ? 0 : colour);
            }
        ASSERT_EQ(wrong, 0) << "depth " << depth << " rect " << rect.left << "," << rect.top << ","
                            << rect.right << "," << rect.bottom << " in " << w << "x" << h;
    }
}

// ---- Every command stays in the frame ---------------------------------------------

TEST(TavVector, RandomShapesNeverWriteOutsideTheFrame) {
    std::mt19937 random(2026);
    // Several calls within one argument list have no fixed order in C++, so a seed may give
    // different shapes with another compiler. The test holds for whatever operands come out.
    auto byte = [&] { return static_cast<int>(random() % 256); };
    auto colour = [&] {
        int c;
        // Draws again until the colour differs from the sentinel, because GuardsIntact could not
        // see a stray pixel of that value.
        do c = byte(); while (c == Canvas::kSentinel);
        return static_cast<std::uint8_t>(c);
    };
    for (int i = 0; i < 600; ++i) {
        // A third of the frames may be up to 256 a side and the rest at most 24. In the small
        // ones, operands of up to 255 mostly lie outside, which puts clipping to work.
        const int w = 1 + random() % (i % 3 == 0 ? 256 : 24), h = 1 + random() % (i % 3 == 0 ? 256 : 24);
        Canvas canvas(w, h);
        std::uint8_t* f = canvas.frame();
        // Wide pens draw many lines; keep most of them narrow.
        const int pen = random() % 4 == 0 ? byte() : static_cast<int>(random() % 12);
        // The count is 0 to 15, so polygons and polylines also meet an empty vertex list. ys is
        // sized from xs to keep the two equal in length.
        std::vector<std::uint8_t> xs(random() % 16), ys(xs.size());
        for (std::size_t k = 0; k < xs.size(); ++k) xs[k] = byte(), ys[k] = byte();
        const int n = static_cast<int>(xs.size());
        // The kind follows from i, so 600 rounds give each of the eight commands exactly 75.
        switch (i % 8) {
            case 0: TavDrawLine(f, w, h, byte(), byte(), byte(), byte(), pen, colour(), byte() % 2); break;
            case 1:
                // Start and end are each 0 two times out of three. Purely random angles would
                // almost never both be 0, and whole ellipses, the ones that can be filled, would
                // hardly be tried.
                TavDrawEllipse(f, w, h, byte(), byte(), byte(), byte(), random() % 3 ? 0 : byte(),
                               random() % 3 ? 0 : byte(), pen, colour(), colour(), byte() % 2);
                break;
            case 2: TavDrawRectangle(f, w, h, byte(), byte(), byte(), byte(), pen, colour(), colour(), byte() % 2); break;
            case 3: TavDrawPolygon(f, w, h, n, xs.data(), ys.data(), pen, colour(), colour(), byte() % 2); break;
            case 4: TavDrawPolyline(f, w, h, n, xs.data(), ys.data(), pen, colour()); break;
            case 5: TavFillHalfPlane(f, w, h, byte(), byte(), byte(), byte(), colour()); break;
            case 6: TavFillOutsideEllipse(f, w, h, byte(), byte(), byte(), byte(), colour()); break;
            // Starts at -128 to 127 and ends at 128 to 383 on both axes. This command is given
            // negative coordinates and ones above 255, which the others in this switch are not.
            case 7: TavPlotLine(f, w, h, byte() - 128, byte() - 128, byte() + 128, byte() + 128, colour()); break;
        }
        // Checked after each shape on a fresh canvas, so a damaged guard points to one command;
        // the message gives its number, kind and frame size.
        ASSERT_TRUE(canvas.GuardsIntact()) << "shape " << i << " (kind " << i % 8 << ") in " << w << "x" << h;
    }
}

}  // namespace
}  // namespace zamtest
