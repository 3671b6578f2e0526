// Ellipses and elliptic arcs with a stretched pen, and the fill outside an
// ellipse, at depth 8. The midpoint terms reach about 4 x 10^9 for radii near
// 255, so they are kept in 64 bits.
#include <cfloat>
#include <cmath>

#include "compose/tav_vector.h"
#include "compose/tav_vector_pixel.h"
#include "compose/tav_vector_thick.h"

namespace {

using TavTerm = long long;

// The exact value hi + lo (|lo| at most half an ulp of hi) rounded to single
// precision. Rounding hi alone would round twice when hi falls on the
// midpoint between two floats.
float TavRoundToFloat(double hi, double lo) {
    float f = static_cast<float>(hi);
    if (lo != 0) {
        const float toward = std::nextafter(f, lo > 0 ? FLT_MAX : -FLT_MAX);
        if (hi == (static_cast<double>(f) + static_cast<double>(toward)) / 2) f = toward;
    }
    return f;
}

// (numerator / denominator)^4, the quotient in single precision and its
// fourth power rounded once to single precision.
float TavPenStretch(int numerator, int denominator) {
    const float q = static_cast<float>(numerator) / static_cast<float>(denominator);
    const double q2 = static_cast<double>(q) * q;  // exact: 48 bits of mantissa
    const double hi = q2 * q2;
    return TavRoundToFloat(hi, std::fma(q2, q2, -hi));
}

// Pen length p * sqrt(1 + stretch * along^2 / across^2), rounded half up.
// Lengths past any stroke's limit are cut before they leave the int range.
int TavPenLength(int p, float stretch, int along, int across) {
    if (p == 1) return 1;
    if (across == 0) return 0;
    const double t = (static_cast<double>(stretch) * along * along) /
                     (static_cast<double>(across) * across);
    const double length = std::floor(p * std::sqrt(1 + t) + 0.5);
    return length > 1e9 ? 1000000000 : static_cast<int>(length);
}

// Where the ellipse's pixels go: the frame (clipped), or the row extents of
// a round cap (tav_vector_thick.h). Pixels of one colour may reach a sink in
// any order; the frame sink keeps the order of the steps.
struct TavFrameSink {
    std::uint8_t* frameBuffer;
    int width, height;
    void Pixel(long x, long y, std::uint8_t colour) {
        TavPutPixel8(frameBuffer, width, height, x, y, colour);
    }
    void Row(long y, long from, long to, std::uint8_t colour) {
        TavPutRow8(frameBuffer, width, height, y, from, to, colour);
    }
    // Rows from..to (from <= to) of column x, clipped to the frame's rows
    // before they are walked.
    void Column(long x, long from, long to, std::uint8_t colour) {
        if (from < 0) from = 0;
        if (to >= height) to = height - 1;
        for (long y = from; y <= to; ++y) Pixel(x, y, colour);
    }
};

struct TavExtentSink {
    TavDiscRows& rows;
    void Row(long y, long from, long to, std::uint8_t) {
        if (from > to) {
            const long t = from;
            from = to;
            to = t;
        }
        const long i = y + rows.radius;
        if (i < 0 || i > 2 * rows.radius) {
            rows.spans = false;
            return;
        }
        std::int16_t& left = rows.left[i];
        std::int16_t& right = rows.right[i];
        if (left > right) {
            left = static_cast<std::int16_t>(from);
            right = static_cast<std::int16_t>(to);
        } else if (from <= right + 1 && to >= left - 1) {
            if (from < left) left = static_cast<std::int16_t>(from);
            if (to > right) right = static_cast<std::int16_t>(to);
        } else {
            rows.spans = false;  // a second run in the row
        }
    }
    void Pixel(long x, long y, std::uint8_t colour) { Row(y, x, x, colour); }
    void Column(long x, long from, long to, std::uint8_t colour) {
        for (long y = from; y <= to; ++y) Pixel(x, y, colour);
    }
};

template <class Sink>
void TavEllipsePenTo(Sink& sink, int centreX, int centreY, int offsetX, int offsetY,
                     int startAngle, int endAngle, int length, std::uint8_t colour, int horizontal) {
    const long limit = 2L * (horizontal ? offsetX : offsetY);
    const long n = length > limit ? limit : length;
    if (n <= 0) return;
    bool drawn[4] = {true, true, true, true};
    if (startAngle != 0 || endAngle != 0) {
        const int g = static_cast<int>(std::floor(std::atan2(offsetY, offsetX) * 40.7437 + 0.5));
        const int angles[4] = {g, 128 - g, 128 + g, 256 - g};
        for (int i = 0; i < 4; ++i) drawn[i] = startAngle <= angles[i] && angles[i] <= endAngle;
    }
    // The points (+x, +y), (-x, +y), (-x, -y), (+x, -y), each stroked toward the centre.
    const int signX[4] = {1, -1, -1, 1}, signY[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        if (!drawn[i]) continue;
        const long px = centreX + signX[i] * static_cast<long>(offsetX);
        const long py = centreY + signY[i] * static_cast<long>(offsetY);
        if (horizontal) {
            sink.Row(py, px, px - signX[i] * (n - 1), colour);
        } else {
            long from = py, to = py - signY[i] * (n - 1);
            if (from > to) {
                const long t = from;
                from = to;
                to = t;
            }
            sink.Column(px, from, to, colour);
        }
    }
}

template <class Sink>
void TavEllipseTo(Sink& sink, int centreX, int centreY, int radiusX, int radiusY, int startAngle,
                  int endAngle, int penWidth, std::uint8_t outlineColour, std::uint8_t fillColour,
                  int outlineOnly) {
    const int cx = centreX, cy = centreY, rx = radiusX, ry = radiusY, p = penWidth;
    if (rx <= 0 || ry <= 0 || p <= 0) return;
    if (startAngle == endAngle && startAngle != 0) return;
    const bool arc = startAngle != 0 || endAngle != 0;
    const float w = TavPenStretch(ry, rx), a = TavPenStretch(rx, ry);

    const TavTerm A2 = TavTerm{rx} * rx, B2 = TavTerm{ry} * ry;
    const TavTerm dA = 2 * A2, dB = 2 * B2;
    const TavTerm K0 = 2 * A2 * ry;
    const TavTerm E0 = ((A2 + 2) >> 2) + B2 - A2 * ry;

    if (!arc && outlineOnly == 0) {
        TavEllipsePenTo(sink, cx, cy, 0, ry, startAngle, endAngle, p, fillColour, 0);
        sink.Column(cx, long{cy} - ry, long{cy} + ry, fillColour);
        // Columns outward from the centre while the slope is below 1 ...
        TavTerm x = 0, y = ry, top = TavTerm{cy} - ry, bottom = TavTerm{cy} + ry;
        TavTerm I = E0, s = 0, K = K0;
        while (s < K) {
            if (I < 0) {
                sink.Column(cx + x + 1, top, bottom, fillColour);
                sink.Column(cx - x - 1, top, bottom, fillColour);
                I += 3 * B2 + s;
            } else {
                sink.Column(cx + x + 1, top + 1, bottom - 1, fillColour);
                sink.Column(cx - x - 1, top + 1, bottom - 1, fillColour);
                I += dA + 3 * B2 + s - K;
                K -= dA;
                ++top;
                --bottom;
                --y;
            }
            ++x;
            s += dB;
        }
        // ... then rows inward from the top and the bottom.
        TavTerm r = x * (x + 1) * B2 + ((B2 + 2) >> 2) - A2 * (B2 - (y - 1) * (y - 1));
        TavTerm j = cx - x + 1, i = cx + x - 1;
        for (TavTerm k = 0; k < y; ++k) {
            K -= dA;
            const TavTerm upper = cy - y + k + 1, lower = cy + y - k - 1;
            if (r <= 0) {
                --j;
                ++i;
                s += dB;
                r += s + A2 - K;
                ++x;
            } else {
                r += A2 - K;
            }
            if (j <= i) {
                sink.Row(upper, j, i, fillColour);
                sink.Row(lower, j, i, fillColour);
            }
        }
    }

    // The outline, from K and E as set up (the fill's steps do not carry over):
    // vertical strokes while the slope is below 1, horizontal ones after.
    TavTerm s = 0, x = 0, y = ry, K = K0, E = E0, t = 0;
    int length = p;
    for (;;) {
        TavEllipsePenTo(sink, cx, cy, static_cast<int>(x), static_cast<int>(y), startAngle,
                        endAngle, length, outlineColour, 0);
        if (s >= K) {
            t = x * (x + 1) * B2 + ((B2 + 2) >> 2) - A2 * (B2 - (y - 1) * (y - 1));
            break;
        }
        const bool diagonal = E >= 0;
        E += 3 * B2 + s + (diagonal ? dA - K : 0);
        s += dB;
        if (diagonal) {
            K -= dA;
            --y;
        }
        ++x;
        length = TavPenLength(p, w, static_cast<int>(x), static_cast<int>(y));
    }
    while (y > 0) {
        --y;
        const bool diagonal = t <= 0;
        if (diagonal) ++x;
        length = TavPenLength(p, a, static_cast<int>(y), static_cast<int>(x));
        TavEllipsePenTo(sink, cx, cy, static_cast<int>(x), static_cast<int>(y), startAngle,
                        endAngle, length, outlineColour, 1);
        t += 3 * A2 - K + (diagonal ? s + dB : 0);
        if (diagonal) s += dB;
        K -= dA;
    }
}

}  // namespace

void TavEllipsePen(std::uint8_t* frameBuffer, int width, int height, int centreX, int centreY,
                   int offsetX, int offsetY, int startAngle, int endAngle, int length,
                   std::uint8_t colour, int horizontal) {
    TavFrameSink sink{frameBuffer, width, height};
    TavEllipsePenTo(sink, centreX, centreY, offsetX, offsetY, startAngle, endAngle, length, colour,
                    horizontal);
}

int TavDrawEllipse(std::uint8_t* frameBuffer, int width, int height, int centreX, int centreY,
                   int radiusX, int radiusY, int startAngle, int endAngle, int penWidth,
                   std::uint8_t outlineColour, std::uint8_t fillColour, int outlineOnly) {
    TavFrameSink sink{frameBuffer, width, height};
    TavEllipseTo(sink, centreX, centreY, radiusX, radiusY, startAngle, endAngle, penWidth,
                 outlineColour, fillColour, outlineOnly);
    return 0;
}

void TavMakeDiscRows(int radius, TavDiscRows& rows) {
    rows.radius = radius;
    rows.spans = radius >= 1 && radius <= TavDiscRows::kMaxRadius;
    if (!rows.spans) return;
    for (int i = 0; i <= 2 * radius; ++i) {
        rows.left[i] = 1;
        rows.right[i] = 0;  // empty
    }
    TavExtentSink sink{rows};
    TavEllipseTo(sink, 0, 0, radius, radius, 0, 0, 1, 0, 0, 0);
}

int TavFillOutsideEllipse(std::uint8_t* frameBuffer, int width, int height, int centreX,
                          int centreY, int radiusX, int radiusY, std::uint8_t colour) {
    const int cx = centreX, cy = centreY, rx = radiusX, ry = radiusY;
    if (rx <= 0 || ry <= 0) return 0;
    const TavRect box{cx - rx, cy - ry, cx + rx, cy + ry};
    TavFillOutsideRect(frameBuffer, width, height, box, colour, 8);
    const TavTerm A2 = TavTerm{rx} * rx, B2 = TavTerm{ry} * ry, AB = A2 * B2;
    for (TavTerm k = -ry; k <= 0; ++k)
        for (TavTerm l = -rx; l <= 0 && A2 * k * k + B2 * l * l >= AB; ++l) {
            TavPutPixel8(frameBuffer, width, height, cx + l, cy + k, colour);
            TavPutPixel8(frameBuffer, width, height, cx - l, cy - k, colour);
            TavPutPixel8(frameBuffer, width, height, cx - l, cy + k, colour);
            TavPutPixel8(frameBuffer, width, height, cx + l, cy - k, colour);
        }
    return 0;
}
