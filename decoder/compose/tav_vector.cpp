// One-pixel lines, rectangles, polygons and polylines at depth 8 (the thick
// pen is in tav_vector_thick.cpp).
#include "compose/tav_vector.h"

#include "compose/tav_vector_pixel.h"
#include "compose/tav_vector_thick.h"

namespace {

// Floor and ceiling of n / d for d > 0.
inline long long TavFloorDiv(long long n, long long d) {
    // Integer division truncates toward zero, so a negative inexact quotient is one too high: -7 /
    // 2 gives -3, and the floor is -4.
    const long long q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
inline long long TavCeilDiv(long long n, long long d) { return -TavFloorDiv(-n, d); }

// Pixel (x, y) of the polygon is inside by the even-odd rule. The slow form
// of the row walk below, for more vertices than it has room for.
bool TavPolygonInside(int count, const std::uint8_t* xs, const std::uint8_t* ys, int x, int y) {
    bool inside = false;
    for (int m = 0; m < count; ++m) {
        // Vertex 0 pairs with the last vertex, which closes the polygon.
        const int prev = m == 0 ? count - 1 : m - 1;
        const long long xm = xs[m], ym = ys[m], xp = xs[prev], yp = ys[prev];
        // The range is half-open: a vertex where the outline passes on downward counts for one of
        // its two edges, not both. Horizontal edges never pass, so yp - ym is non-zero below.
        if (!((ym <= y && y < yp) || (yp <= y && y < ym))) continue;
        // Both sides are multiplied by the square of yp - ym, which avoids a division and keeps
        // the inequality's direction for edges running up or down.
        if ((yp - ym) * (yp - ym) * (x - xm) < (xp - xm) * (y - ym) * (yp - ym)) inside = !inside;
    }
    return inside;
}

// Each edge adds at most one bound to a row, so a polygon of up to this many vertices cannot
// overrun the bounds array.
constexpr int TavPolygonRowEdges = 256;

void TavFillPolygon(std::uint8_t* f, int w, int h, int count, const std::uint8_t* xs,
                    const std::uint8_t* ys, std::uint8_t colour) {
    int minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 1; i < count; ++i) {
        if (xs[i] < minX) minX = xs[i];
        if (xs[i] > maxX) maxX = xs[i];
        if (ys[i] < minY) minY = ys[i];
        if (ys[i] > maxY) maxY = ys[i];
    }
    // The fill writes to the frame directly, so this clamp is what keeps its indexes inside the
    // buffer.
    const int left = minX < 0 ? 0 : minX, right = maxX > w - 1 ? w - 1 : maxX;
    const int top = minY < 0 ? 0 : minY, bottom = maxY > h - 1 ? h - 1 : maxY;
    for (int y = top; y <= bottom; ++y) {
        if (count > TavPolygonRowEdges) {
            for (int x = left; x <= right; ++x)
                if (TavPolygonInside(count, xs, ys, x, y)) f[y * w + x] = colour;
            continue;
        }
        // An edge crossing row y counts for pixel x exactly when x < its bound
        // xm + ceil((xp - xm)(y - ym) / (yp - ym)), so each pixel's parity is
        // that of the bounds above it.
        long long bounds[TavPolygonRowEdges];
        int n = 0;
        for (int m = 0; m < count; ++m) {
            const int prev = m == 0 ? count - 1 : m - 1;
            const long long xm = xs[m], ym = ys[m], xp = xs[prev], yp = ys[prev];
            if (!((ym <= y && y < yp) || (yp <= y && y < ym))) continue;
            // The extra factor yp - ym makes the divisor a square, since TavCeilDiv needs a
            // positive one. For (xm, ym) = (0, 0), (xp, yp) = (5, 2) and y = 1 this is ceil(10 /
            // 4) = 3, so pixels 0 to 2 count.
            const long long b = xm + TavCeilDiv((xp - xm) * (y - ym) * (yp - ym), (yp - ym) * (yp - ym));
            // Insertion keeps the bounds ascending, which the single forward sweep below relies
            // on.
            int i = n++;
            for (; i > 0 && bounds[i - 1] > b; --i) bounds[i] = bounds[i - 1];
            bounds[i] = b;
        }
        // With bounds 2 and 6, x = 1 has two above it and stays unpainted, x = 2 to 5 have one and
        // are painted, and x = 6 has none.
        int above = 0;  // bounds <= x, so n - above lie above x
        for (int x = left; x <= right; ++x) {
            while (above < n && bounds[above] <= x) ++above;
            if ((n - above) & 1) f[y * w + x] = colour;
        }
    }
}

}  // namespace

int TavPlotLine(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1, int y1,
                std::uint8_t colour) {
    TavLinePixels(x0, y0, x1, y1,
                  [&](int x, int y) { TavPutPixel8(frameBuffer, width, height, x, y, colour); });
    return 0;
}

int TavDrawRectangle(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1,
                     int y1, int penWidth, std::uint8_t outlineColour, std::uint8_t fillColour,
                     int outlineOnly) {
    // The fill loop and the column test below need ordered corners; swapping x and y separately
    // keeps the same rectangle.
    if (x0 > x1) {
        const int t = x0;
        x0 = x1;
        x1 = t;
    }
    if (y0 > y1) {
        const int t = y0;
        y0 = y1;
        y1 = t;
    }
    // A rectangle wholly left or right of the frame skips the row loop. The fill comes first so
    // that the outline lies over it.
    if (outlineOnly == 0 && x0 < width && x1 >= 0)
        for (int y = y0; y <= y1; ++y) TavPutRow8(frameBuffer, width, height, y, x0, x1, fillColour);
    // One cap state passes through all four edges, which run down the left side, along the bottom,
    // up the right side and back along the top, each starting where the last ended.
    TavCapState caps;
    TavDrawLineCapped(frameBuffer, width, height, x0, y0, x0, y1, penWidth, outlineColour, 1, caps);
    TavDrawLineCapped(frameBuffer, width, height, x0, y1, x1, y1, penWidth, outlineColour, 1, caps);
    TavDrawLineCapped(frameBuffer, width, height, x1, y1, x1, y0, penWidth, outlineColour, 1, caps);
    TavDrawLineCapped(frameBuffer, width, height, x1, y0, x0, y0, penWidth, outlineColour, 1, caps);
    return 0;
}

int TavDrawPolygon(std::uint8_t* frameBuffer, int width, int height, int count,
                   const std::uint8_t* xs, const std::uint8_t* ys, int penWidth,
                   std::uint8_t outlineColour, std::uint8_t fillColour, int outlineOnly) {
    // Without a vertex, xs[0] and xs[count - 1] would be read outside the arrays.
    if (count <= 0) return 0;
    if (outlineOnly == 0) TavFillPolygon(frameBuffer, width, height, count, xs, ys, fillColour);
    TavCapState caps;
    for (int i = 1; i < count; ++i)
        TavDrawLineCapped(frameBuffer, width, height, xs[i - 1], ys[i - 1], xs[i], ys[i], penWidth,
                          outlineColour, 1, caps);
    // The closing edge, from the last vertex back to the first. For a single vertex the loop above
    // does nothing and this call gets coincident ends.
    TavDrawLineCapped(frameBuffer, width, height, xs[count - 1], ys[count - 1], xs[0], ys[0],
                      penWidth, outlineColour, 1, caps);
    return 0;
}

int TavDrawPolyline(std::uint8_t* frameBuffer, int width, int height, int count,
                    const std::uint8_t* xs, const std::uint8_t* ys, int penWidth,
                    std::uint8_t colour) {
    TavCapState caps;
    // Fewer than two vertices draw nothing, and no edge joins the last vertex to the first.
    for (int i = 1; i < count; ++i)
        TavDrawLineCapped(frameBuffer, width, height, xs[i - 1], ys[i - 1], xs[i], ys[i], penWidth,
                          colour, 1, caps);
    return 0;
}
