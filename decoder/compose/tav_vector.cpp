// Lines, thick lines, rectangles, polygons and polylines at depth 8.
#include "compose/tav_vector.h"

#include <utility>

#include "compose/tav_vector_pixel.h"

namespace {

inline int TavAbs(int v) { return v < 0 ? -v : v; }
inline int TavSign(int v) { return (v > 0) - (v < 0); }

// Floor and ceiling of n / d for d > 0.
inline long long TavFloorDiv(long long n, long long d) {
    const long long q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
inline long long TavCeilDiv(long long n, long long d) { return -TavFloorDiv(-n, d); }

// The line of a thick pen's walker at (p, q): parallel to the centre line.
struct TavWalkerLine {
    int dx, dy;  // x1 - x0, y1 - y0
    void Draw(std::uint8_t* f, int w, int h, int p, int q, std::uint8_t colour) const {
        TavPlotLine(f, w, h, p, q, p + dx, q + dy, colour);
    }
};

void TavDisc(std::uint8_t* f, int w, int h, int x, int y, int radius, std::uint8_t colour) {
    TavDrawEllipse(f, w, h, x, y, radius, radius, 0, 0, 1, colour, colour, 0);
}

// Pixel (x, y) of the polygon is inside by the even-odd rule. The slow form
// of the row walk below, for more vertices than it has room for.
bool TavPolygonInside(int count, const std::uint8_t* xs, const std::uint8_t* ys, int x, int y) {
    bool inside = false;
    for (int m = 0; m < count; ++m) {
        const int prev = m == 0 ? count - 1 : m - 1;
        const long long xm = xs[m], ym = ys[m], xp = xs[prev], yp = ys[prev];
        if (!((ym <= y && y < yp) || (yp <= y && y < ym))) continue;
        if ((yp - ym) * (yp - ym) * (x - xm) < (xp - xm) * (y - ym) * (yp - ym)) inside = !inside;
    }
    return inside;
}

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
            const long long b = xm + TavCeilDiv((xp - xm) * (y - ym) * (yp - ym), (yp - ym) * (yp - ym));
            int i = n++;
            for (; i > 0 && bounds[i - 1] > b; --i) bounds[i] = bounds[i - 1];
            bounds[i] = b;
        }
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
    const int b = TavAbs(x0 - x1), c = TavAbs(y0 - y1);
    if (b < c) {
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int sx = TavSign(x1 - x0);
        int x = x0, error = 2 * b - c;
        TavPutPixel8(frameBuffer, width, height, x, y0, colour);
        for (int y = y0 + 1; y <= y1; ++y) {
            if (error >= 0) {
                x += sx;
                error += 2 * b - 2 * c;
            } else {
                error += 2 * b;
            }
            TavPutPixel8(frameBuffer, width, height, x, y, colour);
        }
    } else {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int sy = TavSign(y1 - y0);
        int y = y0, error = 2 * c - b;
        TavPutPixel8(frameBuffer, width, height, x0, y, colour);
        for (int x = x0 + 1; x <= x1; ++x) {
            if (error >= 0) {
                y += sy;
                error += 2 * c - 2 * b;
            } else {
                error += 2 * c;
            }
            TavPutPixel8(frameBuffer, width, height, x, y, colour);
        }
    }
    return 0;
}

int TavDrawLine(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1, int y1,
                int penWidth, std::uint8_t colour, int roundCaps) {
    const int f = penWidth;
    const bool caps = roundCaps == 1 && f != 2;
    if (x0 == x1 && y0 == y1) return 0;
    if (f <= 0) return 1;
    TavPlotLine(frameBuffer, width, height, x0, y0, x1, y1, colour);
    if (f == 1) return 0;
    const int radius = (f - 1) / 2;
    if (caps) {
        TavDisc(frameBuffer, width, height, x0, y0, radius, colour);
        TavDisc(frameBuffer, width, height, x1, y1, radius, colour);
    }

    const TavWalkerLine line{x1 - x0, y1 - y0};
    const int dx = TavAbs(x1 - x0), dy = TavAbs(y1 - y0);
    const int sx = TavSign(x0 - x1), sy = TavSign(y1 - y0);
    const long long reach = (f & 1) ? 1LL * f * f : 1LL * (f - 1) * (f - 1);
    const bool shallow = dy < dx;
    // Each step moves the walkers apart along the main offset; a diagonal
    // step adds the side offset. Q mirrors P through the centre line.
    const int mainX = shallow ? 0 : sy, mainY = shallow ? sx : 0;
    const int sideX = shallow ? sy : 0, sideY = shallow ? 0 : sx;
    const int major = shallow ? dx : dy, minor = shallow ? dy : dx;
    // The filler lines close the gaps a diagonal step leaves between two walker lines.
    int fillPX, fillPY;
    if (x1 >= x0 && y1 >= y0) fillPX = 0, fillPY = 1;
    else if (x1 >= x0) fillPX = 1, fillPY = 0;
    else if (y1 >= y0) fillPX = -1, fillPY = 0;
    else fillPX = 0, fillPY = -1;

    int px = x0, py = y0, qx = x0, qy = y0;
    int error = 2 * minor - major;
    bool first = true, diagonal = false;
    for (;;) {
        diagonal = error >= 0;
        px += mainX;
        py += mainY;
        qx -= mainX;
        qy -= mainY;
        if (diagonal) {
            px += sideX;
            py += sideY;
            qx -= sideX;
            qy -= sideY;
        }
        if (first && caps && !(f & 1)) {
            TavDisc(frameBuffer, width, height, px, py, radius, colour);
            TavDisc(frameBuffer, width, height, px + line.dx, py + line.dy, radius, colour);
        }
        first = false;
        const long long ox = px - x0, oy = py - y0;
        if (4 * (ox * ox + oy * oy) > reach) break;
        line.Draw(frameBuffer, width, height, px, py, colour);
        line.Draw(frameBuffer, width, height, qx, qy, colour);
        error += 2 * minor - (diagonal ? 2 * major : 0);
        if (diagonal) {
            line.Draw(frameBuffer, width, height, px + fillPX, py + fillPY, colour);
            line.Draw(frameBuffer, width, height, qx - fillPX, qy - fillPY, colour);
        }
    }
    if (!(f & 1)) {
        line.Draw(frameBuffer, width, height, px, py, colour);
        if (diagonal) line.Draw(frameBuffer, width, height, px + fillPX, py + fillPY, colour);
    }
    return 0;
}

int TavDrawRectangle(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1,
                     int y1, int penWidth, std::uint8_t outlineColour, std::uint8_t fillColour,
                     int outlineOnly) {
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
    if (outlineOnly == 0 && x0 < width && x1 >= 0)
        for (int y = y0; y <= y1; ++y) TavPutRow8(frameBuffer, width, height, y, x0, x1, fillColour);
    TavDrawLine(frameBuffer, width, height, x0, y0, x0, y1, penWidth, outlineColour, 1);
    TavDrawLine(frameBuffer, width, height, x0, y1, x1, y1, penWidth, outlineColour, 1);
    TavDrawLine(frameBuffer, width, height, x1, y1, x1, y0, penWidth, outlineColour, 1);
    TavDrawLine(frameBuffer, width, height, x1, y0, x0, y0, penWidth, outlineColour, 1);
    return 0;
}

int TavDrawPolygon(std::uint8_t* frameBuffer, int width, int height, int count,
                   const std::uint8_t* xs, const std::uint8_t* ys, int penWidth,
                   std::uint8_t outlineColour, std::uint8_t fillColour, int outlineOnly) {
    if (count <= 0) return 0;
    if (outlineOnly == 0) TavFillPolygon(frameBuffer, width, height, count, xs, ys, fillColour);
    for (int i = 1; i < count; ++i)
        TavDrawLine(frameBuffer, width, height, xs[i - 1], ys[i - 1], xs[i], ys[i], penWidth,
                    outlineColour, 1);
    TavDrawLine(frameBuffer, width, height, xs[count - 1], ys[count - 1], xs[0], ys[0], penWidth,
                outlineColour, 1);
    return 0;
}

int TavDrawPolyline(std::uint8_t* frameBuffer, int width, int height, int count,
                    const std::uint8_t* xs, const std::uint8_t* ys, int penWidth,
                    std::uint8_t colour) {
    for (int i = 1; i < count; ++i)
        TavDrawLine(frameBuffer, width, height, xs[i - 1], ys[i - 1], xs[i], ys[i], penWidth, colour, 1);
    return 0;
}
