// The thick pen of the line commands: the walker lines of the plain form, and
// the same pixels as row spans.
#include "compose/tav_vector_thick.h"

#include <cstring>

#include "compose/tav_vector.h"
#include "compose/tav_vector_pixel.h"

namespace {

inline int TavAbs(int v) { return v < 0 ? -v : v; }
inline int TavSign(int v) { return (v > 0) - (v < 0); }

void TavDisc(std::uint8_t* f, int w, int h, int x, int y, int radius, std::uint8_t colour) {
    TavDrawEllipse(f, w, h, x, y, radius, radius, 0, 0, 1, colour, colour, 0);
}

// The walkers of a thick pen of width f on the line (x0, y0)-(x1, y1): line(p, q)
// for every walker line (the line from (p, q) parallel to the centre line) in
// the plain form's order, disc(x, y) for the discs of an even width's first
// step when caps are on. The centre line and the end caps are the caller's.
template <class Line, class Disc>
void TavWalkPen(int x0, int y0, int x1, int y1, int f, bool caps, Line&& line, Disc&& disc) {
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
            disc(px, py);
            disc(px + x1 - x0, py + y1 - y0);
        }
        first = false;
        const long long ox = px - x0, oy = py - y0;
        if (4 * (ox * ox + oy * oy) > reach) break;
        line(px, py);
        line(qx, qy);
        error += 2 * minor - (diagonal ? 2 * major : 0);
        if (diagonal) {
            line(px + fillPX, py + fillPY);
            line(qx - fillPX, qy - fillPY);
        }
    }
    if (!(f & 1)) {
        line(px, py);
        if (diagonal) line(px + fillPX, py + fillPY);
    }
}

// Columns lo..hi of the rows first..first + kRows - 1, one run a row, filled
// point by point; ok turns false when a point is not next to its row's run
// (the run would not be all the row's points) or falls outside the table.
struct TavRunRows {
    static constexpr int kRows = 300;
    int first = 0;
    int top = kRows, bottom = -1;  // rows in use, as indices
    bool ok = true;
    std::int16_t lo[kRows], hi[kRows];

    explicit TavRunRows(int firstRow) : first(firstRow) {}

    void Add(int x, int y) {
        const int i = y - first;
        if (i < 0 || i >= kRows) {
            ok = false;
            return;
        }
        while (bottom < i) {  // rows between stay empty (lo > hi)
            ++bottom;
            lo[bottom] = 1;
            hi[bottom] = 0;
        }
        while (top > i) {
            --top;
            if (top > bottom) continue;
            lo[top] = 1;
            hi[top] = 0;
        }
        if (lo[i] > hi[i]) {
            lo[i] = hi[i] = static_cast<std::int16_t>(x);
        } else if (x == lo[i] - 1) {
            lo[i] = static_cast<std::int16_t>(x);
        } else if (x == hi[i] + 1) {
            hi[i] = static_cast<std::int16_t>(x);
        } else if (x < lo[i] || x > hi[i]) {
            ok = false;
        }
    }
    bool Full() const {
        for (int i = top; i <= bottom; ++i)
            if (lo[i] > hi[i]) return false;
        return ok && top <= bottom;
    }
};

// What the spans of row Y need to know of the walker rows T and the centre
// line's rows S: each walker row c holds one run, each centre-line row r one
// run, and row Y is the union of the runs T[c] + S[Y - c]. That union is the
// single run from its least start to its greatest end when the runs of
// neighbouring c touch or overlap, and those extremes lie at the ends of the
// range of c when starts and ends move one way along it. Both are checked
// over all pairs of neighbouring rows of T and of S, which covers every row Y.
struct TavSpanPlan {
    bool proven = false;
    bool startRises = true, endRises = true;  // along increasing c
};

TavSpanPlan TavPlanSpans(const TavRunRows& t, const TavRunRows& s) {
    TavSpanPlan plan;
    if (!t.Full() || !s.Full()) return plan;
    if (t.top == t.bottom || s.top == s.bottom) {
        plan.proven = true;  // one contribution to every row
        return plan;
    }
    int t1 = -1 << 20, t2 = -1 << 20, dlMin = 1 << 20, dlMax = -1 << 20, dhMin = 1 << 20,
        dhMax = -1 << 20;
    for (int c = t.top; c < t.bottom; ++c) {
        const int dl = t.lo[c + 1] - t.lo[c], dh = t.hi[c + 1] - t.hi[c];
        if (t.lo[c + 1] - t.hi[c] > t1) t1 = t.lo[c + 1] - t.hi[c];
        if (t.lo[c] - t.hi[c + 1] > t2) t2 = t.lo[c] - t.hi[c + 1];
        if (dl < dlMin) dlMin = dl;
        if (dl > dlMax) dlMax = dl;
        if (dh < dhMin) dhMin = dh;
        if (dh > dhMax) dhMax = dh;
    }
    int s1 = -1 << 20, s2 = -1 << 20, daMin = 1 << 20, daMax = -1 << 20, dbMin = 1 << 20,
        dbMax = -1 << 20;
    for (int r = s.top + 1; r <= s.bottom; ++r) {
        const int da = s.lo[r - 1] - s.lo[r], db = s.hi[r - 1] - s.hi[r];
        if (s.lo[r - 1] - s.hi[r] > s1) s1 = s.lo[r - 1] - s.hi[r];
        if (s.lo[r] - s.hi[r - 1] > s2) s2 = s.lo[r] - s.hi[r - 1];
        if (da < daMin) daMin = da;
        if (da > daMax) daMax = da;
        if (db < dbMin) dbMin = db;
        if (db > dbMax) dbMax = db;
    }
    // Runs T[c] + S[r] and T[c + 1] + S[r - 1] touch or overlap.
    if (t1 + s1 > 1 || t2 + s2 > 1) return plan;
    if (dlMin + daMin >= 0) plan.startRises = true;
    else if (dlMax + daMax <= 0) plan.startRises = false;
    else return plan;
    if (dhMin + dbMin >= 0) plan.endRises = true;
    else if (dhMax + dbMax <= 0) plan.endRises = false;
    else return plan;
    plan.proven = true;
    return plan;
}

inline void TavSpan8(std::uint8_t* f, int w, int y, int from, int to, std::uint8_t colour) {
    if (from < 0) from = 0;
    if (to > w - 1) to = w - 1;
    if (from <= to) std::memset(f + static_cast<long>(y) * w + from, colour, to - from + 1);
}

void TavDrawSpans(std::uint8_t* f, int w, int h, const TavRunRows& t, const TavRunRows& s,
                  const TavSpanPlan& plan, std::uint8_t colour) {
    // Absolute rows: c = t.first + ci, r = s.first + ri, Y = c + r.
    const int yTop = t.first + t.top + s.first + s.top;
    const int yBottom = t.first + t.bottom + s.first + s.bottom;
    for (int y = yTop < 0 ? 0 : yTop, last = yBottom > h - 1 ? h - 1 : yBottom; y <= last; ++y) {
        const int base = y - t.first - s.first;  // ci + ri
        const int cLow = base - s.bottom > t.top ? base - s.bottom : t.top;
        const int cHigh = base - s.top < t.bottom ? base - s.top : t.bottom;
        const int cs = plan.startRises ? cLow : cHigh, ce = plan.endRises ? cHigh : cLow;
        TavSpan8(f, w, y, t.lo[cs] + s.lo[base - cs], t.hi[ce] + s.hi[base - ce], colour);
    }
}

void TavCap(std::uint8_t* f, int w, int h, int x, int y, int radius, std::uint8_t colour,
            TavCapState& caps) {
    if (caps.any && caps.lastX == x && caps.lastY == y && caps.disc.radius == radius) return;
    caps.any = true;
    caps.lastX = x;
    caps.lastY = y;
    if (caps.disc.radius != radius) TavMakeDiscRows(radius, caps.disc);
    if (!caps.disc.spans) {
        TavDisc(f, w, h, x, y, radius, colour);
        return;
    }
    for (int i = 0; i <= 2 * radius; ++i) {
        const int row = y - radius + i;
        if (row < 0 || row >= h || caps.disc.left[i] > caps.disc.right[i]) continue;
        TavSpan8(f, w, row, x + caps.disc.left[i], x + caps.disc.right[i], colour);
    }
}

}  // namespace

int TavDrawLinePlain(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1,
                     int y1, int penWidth, std::uint8_t colour, int roundCaps) {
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
    TavWalkPen(
        x0, y0, x1, y1, f, caps,
        [&](int p, int q) {
            TavPlotLine(frameBuffer, width, height, p, q, p + x1 - x0, q + y1 - y0, colour);
        },
        [&](int x, int y) { TavDisc(frameBuffer, width, height, x, y, radius, colour); });
    return 0;
}

int TavDrawLineCapped(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1,
                      int y1, int penWidth, std::uint8_t colour, int roundCaps, TavCapState& caps) {
    const int f = penWidth;
    const int dx = x1 - x0, dy = y1 - y0;
    // Pens and lines past what a frame's commands can give keep the plain form.
    if (f == 1 || f > 255 || TavAbs(dx) > 255 || TavAbs(dy) > 255)
        return TavDrawLinePlain(frameBuffer, width, height, x0, y0, x1, y1, f, colour, roundCaps);
    const bool capsOn = roundCaps == 1 && f != 2;
    if (dx == 0 && dy == 0) return 0;
    if (f <= 0) return 1;
    const int radius = (f - 1) / 2;
    if (capsOn) {
        TavCap(frameBuffer, width, height, x0, y0, radius, colour, caps);
        TavCap(frameBuffer, width, height, x1, y1, radius, colour, caps);
    }
    // The walker positions, the centre line's among them; a walker stays
    // within f / 2 + 2 rows of the centre.
    TavRunRows walkers(y0 - TavRunRows::kRows / 2);
    int px[4 * 130 + 8], py[4 * 130 + 8];
    int count = 0;
    auto line = [&](int p, int q) {
        if (count < static_cast<int>(sizeof px / sizeof px[0])) {
            px[count] = p;
            py[count] = q;
        }
        ++count;
        walkers.Add(p, q);
    };
    line(x0, y0);
    TavWalkPen(x0, y0, x1, y1, f, capsOn, line,
               [&](int x, int y) { TavCap(frameBuffer, width, height, x, y, radius, colour, caps); });
    TavRunRows centre(dy < 0 ? dy : 0);
    TavLinePixels(0, 0, dx, dy, [&](int x, int y) { centre.Add(x, y); });
    const TavSpanPlan plan = TavPlanSpans(walkers, centre);
    if (plan.proven) {
        TavDrawSpans(frameBuffer, width, height, walkers, centre, plan, colour);
    } else if (count <= static_cast<int>(sizeof px / sizeof px[0])) {
        for (int i = 0; i < count; ++i)
            TavPlotLine(frameBuffer, width, height, px[i], py[i], px[i] + dx, py[i] + dy, colour);
    } else {
        TavWalkPen(x0, y0, x1, y1, f, false,
                   [&](int p, int q) {
                       TavPlotLine(frameBuffer, width, height, p, q, p + dx, q + dy, colour);
                   },
                   [](int, int) {});
        TavPlotLine(frameBuffer, width, height, x0, y0, x1, y1, colour);
    }
    return 0;
}

int TavDrawLine(std::uint8_t* frameBuffer, int width, int height, int x0, int y0, int x1, int y1,
                int penWidth, std::uint8_t colour, int roundCaps) {
    TavCapState caps;
    return TavDrawLineCapped(frameBuffer, width, height, x0, y0, x1, y1, penWidth, colour,
                             roundCaps, caps);
}
