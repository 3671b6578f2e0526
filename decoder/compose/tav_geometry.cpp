// Placement geometry: the box, the clip, the rotated anchor and the inside
// test.
#include "compose/tav_geometry.h"

#include <array>
#include <cstdint>

namespace {

// sin(t) for 0 <= t <= pi / 2 by its Taylor series; at t = pi / 2 the terms
// up to t^31 leave an error far below the 1 / 16384 the tables resolve.
constexpr double TavSinSeries(double t) {
    double term = t, sum = t;
    for (int k = 1; k < 16; ++k) {
        // Each term is made from the one before, so no power or factorial is computed separately.
        // The first pass turns t into -t^3 / 6.
        term *= -t * t / ((2.0 * k) * (2.0 * k + 1.0));
        sum += term;
    }
    return sum;
}

// round(16384 sin(2 pi i / 256)), halves away from zero.
constexpr std::int16_t TavSinEntry(int i) {
    constexpr double pi = 3.14159265358979323846;
    // Wrapping the index lets the cosine table run past the end: entry 255 plus 64 is 319, which
    // becomes 63.
    i &= 255;
    const int quarterStep = i & 63;
    const int quarter = i >> 6;
    // Reduce to the first quarter turn: sin over 64..128 mirrors 0..64, and
    // the second half turn negates the first.
    const int step = (quarter & 1) ? 64 - quarterStep : quarterStep;
    const double value = 16384.0 * TavSinSeries(pi * step / 128.0);
    // The value is not negative here, so adding a half and truncating rounds it. The sign goes on
    // afterwards, which sends halves away from zero on both sides. For i = 160 the step is 32, the
    // value 11585.24 and the entry -11585.
    const int rounded = static_cast<int>(value + 0.5);
    return static_cast<std::int16_t>(quarter >= 2 ? -rounded : rounded);
}

constexpr std::array<std::int16_t, 256> TavMakeTable(int offset) {
    std::array<std::int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = TavSinEntry(i + offset);
    return t;
}

constexpr std::array<std::int16_t, 256> kSin = TavMakeTable(0);
constexpr std::array<std::int16_t, 256> kCos = TavMakeTable(64);  // cos(a) = sin(a + quarter turn)

// Checks the quarter points while compiling. The peak of 16384 also shows that the entries fit in
// 16 bits.
static_assert(kSin[64] == 16384 && kCos[128] == -16384 && kSin[0] == 0 && kCos[0] == 16384);

// The scale byte as the extents use it: 0 counts as 256 under a non-zero mode.
int TavExtentScale(int mode, int scale) { return (mode != 0 && scale == 0) ? 256 : scale; }

// The unrotated far edge along one axis.
int TavFarEdge(int origin, int size, int mode, int scale) {
    switch (mode) {
        // Mode 2 enlarges and mode 1 shrinks. With size 65 and scale 128 the far edge lies 256 *
        // 64 / 128 = 128 past the origin in mode 2, and 64 * 128 / 256 = 32 in mode 1. The scale
        // must come from TavExtentScale, which keeps this divisor from being 0.
        case 2: return origin + (256 * (size - 1)) / scale;
        case 1: return origin + ((size - 1) * scale) / 256;
        default: return origin + size - 1;
    }
}

// One Q14 term of a rotated axis, scaled like the unrotated extent (signed
// division truncates toward zero).
std::int64_t TavScaleTerm(std::int64_t v, int mode, int scale) {
    // The 64-bit type is needed: an extent of 512 times 16384 times 256 is already 2^31.
    if (mode == 2) return (v * 256) / scale;
    if (mode == 1) return (v * scale) / 256;
    return v;
}

// Halves round upwards, also below zero: 24576, or 1.5, gives 2, while -24576 gives -1.
int TavRoundQ14(std::int64_t v) { return static_cast<int>((v + 8192) >> 14); }

int TavClamp(int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

int TavInverseScale(int mode, int scale) {
    if (mode == 1) return scale > 0 ? 65536 / scale : 256;
    if (mode == 2) return scale > 0 ? scale : 256;
    return 256;
}

// The inside test at depth `depth` (1 or 2).
int TavInsideTest(const TavPlacement* p, const TavObject* o, int X, int Y, int depth) {
    // Maps the frame pixel back into the object, then looks from there along its row and column in
    // four directions. The anchor must already have been moved by TavPlaceGeometry.
    const int w = o->width, h = o->height;
    const int dx = X - p->x, dy = Y - p->y;
    int u = dx, v = dy;
    if (p->angle != 0) {
        const std::int64_t C = TavCosQ14[p->angle], S = TavSinQ14[p->angle];
        u = TavRoundQ14(S * dy + C * dx);
        v = TavRoundQ14(C * dy - S * dx);
    }
    // One scaled axis sends both through the multiplication. The other has factor 256, which the
    // shift by 8 cancels.
    if (p->scaleModeX != 0 || p->scaleModeY != 0) {
        u = static_cast<int>((static_cast<std::int64_t>(u) * TavInverseScaleX(p)) >> 8);
        v = static_cast<int>((static_cast<std::int64_t>(v) * TavInverseScaleY(p)) >> 8);
    }
    if (p->mirrorHorizontal) u = w - 1 - u;
    if (p->flipVertical) v = h - 1 - v;
    // Mirroring maps 0..w - 1 onto itself, so testing the range after it gives the same answer as
    // before. An object without pixels counts as outside.
    if (u < 0 || u >= w || v < 0 || v >= h || o->pixels == nullptr) return -1;

    const int stride = w * depth / 8;
    const int perByte = 8 / depth;
    const int valueMask = (1 << depth) - 1;
    auto set = [&](int col, int row) {
        const int b = o->pixels[row * stride + col / perByte];
        // The leftmost pixel sits in the highest bits. At depth 2, column 5 is the second pixel of
        // byte 1 and is shifted down by 4.
        return ((b >> (8 - depth - (col % perByte) * depth)) & valueMask) != 0;
    };
    auto rowFrom = [&](int from, int to, int step) {
        for (int c = from; c != to; c += step)
            if (set(c, v)) return true;
        return false;
    };
    auto columnFrom = [&](int from, int to, int step) {
        for (int r = from; r != to; r += step)
            if (set(u, r)) return true;
        return false;
    };
    // Each scan starts at the pixel itself, so a set pixel passes all four at once. An unset pixel
    // passes only if it is closed in on all four sides; a notch open on one side gives 0.
    return rowFrom(u, w, 1) && rowFrom(u, -1, -1) && columnFrom(v, h, 1) && columnFrom(v, -1, -1)
               ? 1
               : 0;
}

}  // namespace

// The tables spelled out from the computed arrays, so that they keep the
// plain array type everywhere.
#define TAV_Q4(t, b) t[b], t[b + 1], t[b + 2], t[b + 3]
#define TAV_Q16(t, b) TAV_Q4(t, b), TAV_Q4(t, b + 4), TAV_Q4(t, b + 8), TAV_Q4(t, b + 12)
#define TAV_Q64(t, b) TAV_Q16(t, b), TAV_Q16(t, b + 16), TAV_Q16(t, b + 32), TAV_Q16(t, b + 48)
#define TAV_Q256(t) TAV_Q64(t, 0), TAV_Q64(t, 64), TAV_Q64(t, 128), TAV_Q64(t, 192)
// The extern declarations in the header give these arrays external linkage. Without them constexpr
// would keep the arrays private to this file.
constexpr std::int16_t TavSinQ14[256] = {TAV_Q256(kSin)};
constexpr std::int16_t TavCosQ14[256] = {TAV_Q256(kCos)};
#undef TAV_Q256
#undef TAV_Q64
#undef TAV_Q16
#undef TAV_Q4

int TavInverseScaleX(const TavPlacement* placement) {
    return TavInverseScale(placement->scaleModeX, placement->scaleX);
}

int TavInverseScaleY(const TavPlacement* placement) {
    return TavInverseScale(placement->scaleModeY, placement->scaleY);
}

int TavPlaceGeometry(int width, int height, TavPlacement* placement, TavRect* clip,
                     TavRect* bounds, const TavObject* object) {
    TavPlacement& p = *placement;
    const int sx = TavExtentScale(p.scaleModeX, p.scaleX);
    const int sy = TavExtentScale(p.scaleModeY, p.scaleY);
    const int w = object->width, h = object->height;
    if (w <= 0 || h <= 0) return 1;

    TavRect box{};
    if (p.angle == 0) {
        // Right and bottom are the last pixels covered: x = 10 with an unscaled width of 4 gives
        // 10..13.
        box = {p.x, p.y, TavFarEdge(p.x, w, p.scaleModeX, sx), TavFarEdge(p.y, h, p.scaleModeY, sy)};
    } else {
        const std::int64_t C = TavCosQ14[p.angle], S = TavSinQ14[p.angle];
        // XA and XB are the offsets of the far end of the top row, YA and YB those of the left
        // column. The four corners below are sums of these.
        const std::int64_t XA = TavScaleTerm((w - 1) * C, p.scaleModeX, sx);
        const std::int64_t XB = TavScaleTerm((w - 1) * S, p.scaleModeX, sx);
        const std::int64_t YA = TavScaleTerm((h - 1) * S, p.scaleModeY, sy);
        const std::int64_t YB = TavScaleTerm((h - 1) * C, p.scaleModeY, sy);
        const int x = p.x, y = p.y;
        const int p0x = x, p0y = y;
        const int p1x = x + TavRoundQ14(XA), p1y = y + TavRoundQ14(XB);
        const int p2x = x + TavRoundQ14(-YA), p2y = y + TavRoundQ14(YB);
        const int p3x = x + TavRoundQ14(XA - YA), p3y = y + TavRoundQ14(XB + YB);
        int minX, maxX, minY, maxY;
        // The signs of sine and cosine are fixed within a quarter turn, so the quarter alone tells
        // which corner is outermost on each side.
        if (p.angle < 64) {
            minX = p2x, maxX = p1x, minY = p0y, maxY = p3y;
        } else if (p.angle < 128) {
            minX = p3x, maxX = p0x, minY = p2y, maxY = p1y;
        } else if (p.angle < 192) {
            minX = p1x, maxX = p2x, minY = p3y, maxY = p0y;
        } else {
            minX = p0x, maxX = p3x, minY = p1y, maxY = p2y;
        }
        // The coordinates in the placement name the top left of the rotated box, not the turning
        // point. At x = 100, with size 11 x 21 and angle 64, the corners reach from 80 to 100, so
        // ex is -20, the box becomes 100..120 and the anchor moves to 120.
        const int ex = minX - x, ey = minY - y;
        box = {x, y, maxX - ex, maxY - ey};
        // The placement is changed in place, so a second call on the same rotated placement would
        // shift it again.
        p.x = x - ex;
        p.y = y - ey;
    }
    if (bounds) *bounds = box;

    clip->left = TavClamp(box.left, width);
    clip->right = TavClamp(box.right, width);
    clip->top = TavClamp(box.top, height);
    clip->bottom = TavClamp(box.bottom, height);
    if (p.clipped) {
        if (p.clipLeft > clip->right || p.clipRight < clip->left || p.clipTop > clip->bottom ||
            p.clipBottom < clip->top)
            return 1;
        // The private rectangle can only narrow the clip; the clamp to the frame still holds.
        if (p.clipLeft > clip->left) clip->left = p.clipLeft;
        if (p.clipRight < clip->right) clip->right = p.clipRight;
        if (p.clipTop > clip->top) clip->top = p.clipTop;
        if (p.clipBottom < clip->bottom) clip->bottom = p.clipBottom;
    }
    return 0;
}

int TavInsideTest1(const TavPlacement* placement, const TavObject* object, int X, int Y) {
    return TavInsideTest(placement, object, X, Y, 1);
}

int TavInsideTest2(const TavPlacement* placement, const TavObject* object, int X, int Y) {
    return TavInsideTest(placement, object, X, Y, 2);
}
