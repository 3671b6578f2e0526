// The thick pen drawn as spans against the same pen drawn walker line by walker
// line (TavDrawLinePlain): single lines of every width, direction and cap
// setting, reaching outside the frame, and paths whose joints share one disc.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "compose/tav_vector.h"

namespace zamtest {
namespace {

using Pixels = std::vector<std::uint8_t>;

// Frames with guard bytes before and after, so that a stray span shows.
struct GuardedFrame {
    static constexpr int kGuard = 512;
    int width, height;
    Pixels memory;
    // The frame itself also starts as 0x5A, so comparing two whole memory vectors checks painted
    // pixels, untouched pixels and both guards at once.
    GuardedFrame(int w, int h) : width(w), height(h), memory(2 * kGuard + w * h, 0x5A) {}
    std::uint8_t* frame() { return memory.data() + kGuard; }
};

// Draws n - 1 edges for an open path, with round caps on each, and one more from the last vertex
// back to the first when closed. Empty input draws nothing.
void PlainPath(GuardedFrame& g, const Pixels& xs, const Pixels& ys, int pen, std::uint8_t colour,
               bool closed) {
    const int n = static_cast<int>(xs.size());
    for (int i = 1; i < n; ++i)
        TavDrawLinePlain(g.frame(), g.width, g.height, xs[i - 1], ys[i - 1], xs[i], ys[i], pen, colour, 1);
    if (closed && n > 0)
        TavDrawLinePlain(g.frame(), g.width, g.height, xs[n - 1], ys[n - 1], xs[0], ys[0], pen, colour, 1);
}

TEST(TavThickPen, SpansEqualTheWalkerLinesForEveryWidthAndDirection) {
    std::mt19937 rng(14);
    const struct {
        int width, height;
    } frames[] = {{256, 256}, {37, 23}, {1, 64}};
    int lines = 0;
    for (const auto& size : frames) {
        for (int pen = 0; pen <= 255; ++pen) {
            for (int k = 0; k < 6; ++k) {
                // Ends inside and beyond the frame, short and long lines.
                const int reach = k < 3 ? 300 : 12;
                // The cast to int comes before the subtraction because rng() is unsigned. For k
                // below 3 the range is -22 to 277, otherwise 0 to 11.
                const int x0 = static_cast<int>(rng() % reach) - (k < 3 ? 22 : 0);
                const int y0 = static_cast<int>(rng() % reach) - (k < 3 ? 22 : 0);
                // k 5 forces a vertical line and k 4 a horizontal one, directions that random ends
                // would seldom give.
                const int x1 = k == 5 ? x0 : static_cast<int>(rng() % reach) - (k < 3 ? 22 : 0);
                const int y1 = k == 4 ? y0 : static_cast<int>(rng() % reach) - (k < 3 ? 22 : 0);
                const int caps = static_cast<int>(rng() % 3);
                GuardedFrame fast(size.width, size.height), plain(size.width, size.height);
                const int a = TavDrawLine(fast.frame(), size.width, size.height, x0, y0, x1, y1, pen, 7, caps);
                const int b = TavDrawLinePlain(plain.frame(), size.width, size.height, x0, y0, x1, y1, pen, 7, caps);
                ASSERT_EQ(a, b);
                ASSERT_EQ(fast.memory, plain.memory)
                    << size.width << "x" << size.height << " pen " << pen << " caps " << caps << " (" << x0
                    << "," << y0 << ")-(" << x1 << "," << y1 << ")";
                ++lines;
            }
        }
    }
    // The loops make 3 x 256 x 6 = 4608 lines, so this guards against a later edit that quietly
    // shrinks the coverage.
    EXPECT_GT(lines, 4000);
}

TEST(TavThickPen, PathsPaintEachJointOnceWithTheSamePixels) {
    std::mt19937 rng(262);
    for (int round = 0; round < 60; ++round) {
        const int n = 1 + static_cast<int>(rng() % 12);
        Pixels xs(n), ys(n);
        for (int i = 0; i < n; ++i) {
            xs[i] = static_cast<std::uint8_t>(rng());
            ys[i] = static_cast<std::uint8_t>(rng());
            if (i > 0 && rng() % 5 == 0) xs[i] = xs[i - 1], ys[i] = ys[i - 1];  // a zero-length edge
        }
        // The first 20 rounds force the widest pens, 255 down to 236; later ones take a random
        // width, 0 included.
        const int pen = round < 20 ? 255 - round : static_cast<int>(rng() % 256);
        const bool polygon = round % 2 == 1;
        GuardedFrame fast(256, 200), plain(256, 200);
        // The final 1 asks for the outline alone, since PlainPath paints no fill to compare with.
        if (polygon)
            TavDrawPolygon(fast.frame(), 256, 200, n, xs.data(), ys.data(), pen, 9, 0, 1);
        else
            TavDrawPolyline(fast.frame(), 256, 200, n, xs.data(), ys.data(), pen, 9);
        PlainPath(plain, xs, ys, pen, 9, polygon);
        ASSERT_EQ(fast.memory, plain.memory) << "round " << round << " pen " << pen;
    }
    // Rectangles: four edges sharing their corners.
    for (int pen : {3, 4, 17, 128, 255}) {
        GuardedFrame fast(64, 64), plain(64, 64);
        TavDrawRectangle(fast.frame(), 64, 64, 50, 40, 10, 12, pen, 3, 0, 1);
        // The vertex order matters for even widths, whose extra line depends on the drawing
        // direction. Going down the left side first puts that line inside the rectangle on all
        // four edges: width 4 on column 10 covers columns 9 to 12.
        PlainPath(plain, {10, 10, 50, 50}, {12, 40, 40, 12}, pen, 3, true);
        ASSERT_EQ(fast.memory, plain.memory) << "pen " << pen;
    }
}

}  // namespace
}  // namespace zamtest
