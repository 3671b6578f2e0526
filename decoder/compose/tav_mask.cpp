// Edge marks, the silhouette builder and the merge of the mask planes.
#include "compose/tav_mask.h"

#include <cstring>

#include "compose/tav_geometry.h"

namespace {

// Neither marker can be mistaken for a pixel position, as those start at 0. They are kept apart
// because a missing history and a failed search lead to different branches.
constexpr int kNone = -1000000;      // no position known yet
constexpr int kNotFound = -2000000;  // searched for, not there

// One plane at depth 1 or 2: rows of width x depth / 8 bytes.
template <typename Byte>
struct TavPlaneOf {
    Byte* bytes;
    int width;
    int height;
    int depth;
    int stride;

    int PerByte() const { return 8 / depth; }
    // At depth 2 and width 160 the stride is 40, so pixel (5, 3) is in byte 3 * 40 + 1 = 121 with
    // shift 4, which is mask 0x30.
    int ByteOf(int x, int y) const { return y * stride + x / PerByte(); }
    int Shift(int x) const { return 8 - depth - (x % PerByte()) * depth; }
    std::uint8_t PixelBits(int x) const {
        return static_cast<std::uint8_t>(((1 << depth) - 1) << Shift(x));
    }
    bool Get(int x, int y) const { return (bytes[ByteOf(x, y)] & PixelBits(x)) != 0; }
    // Sets every bit of the pixel, so a marked pixel at depth 2 is 3. That lets the merge use
    // plane B directly as a bit mask.
    void Set(int x, int y) { bytes[ByteOf(x, y)] |= PixelBits(x); }
    void Clear(int x, int y) {
        bytes[ByteOf(x, y)] &= static_cast<std::uint8_t>(~PixelBits(x));
    }
    // The byte holding pixel x of row y, replaced by one with only that pixel.
    void StoreOnly(int x, int y) { bytes[ByteOf(x, y)] = PixelBits(x); }
    bool ByteSet(int x, int y) const { return bytes[ByteOf(x, y)] != 0; }
    // First (or last) set pixel of row y within the bytes from the one holding
    // x0 to the one holding x1, or kNotFound.
    int FirstInBytes(int y, int x0, int x1) const {
        // The range widens to whole bytes, so the result may lie outside x0..x1. At depth 1, 10 to
        // 17 searches pixels 8 to 23.
        const int from = x0 / PerByte() * PerByte(), to = x1 / PerByte() * PerByte() + PerByte();
        for (int x = from; x < to; ++x)
            if (Get(x, y)) return x;
        return kNotFound;
    }
    int LastInBytes(int y, int x0, int x1) const {
        const int from = x0 / PerByte() * PerByte(), to = x1 / PerByte() * PerByte() + PerByte();
        for (int x = to - 1; x >= from; --x)
            if (Get(x, y)) return x;
        return kNotFound;
    }
};

using TavPlane = TavPlaneOf<std::uint8_t>;
using TavPlaneA = TavPlaneOf<const std::uint8_t>;

using TavInsideTestFn = int (*)(const TavPlacement*, const TavObject*, int, int);

TavInsideTestFn TavInsideTestFor(int depth) { return depth == 1 ? TavInsideTest1 : TavInsideTest2; }

// Where the frame or the private clip cuts the object, its outline has no pixels to close it. The
// marks put into plane B along such an edge tell the fill passes that the shape carries on beyond
// it.
void TavMaskEdges(std::uint8_t* maskB, int width, int height, const TavPlacement* p,
                  const TavObject* o, int depth, const TavRect* clip, const TavRect* bounds) {
    TavPlane plane{maskB, width, height, depth, width * depth / 8};
    const TavInsideTestFn inside = TavInsideTestFor(depth);
    const TavRect& k = *clip;
    // A cut edge past the frame's last column or row is the frame's own edge.
    auto column = [&](int c) { return c < 0 ? 0 : (c > width - 1 ? width - 1 : c); };
    auto row = [&](int r) { return r < 0 ? 0 : (r > height - 1 ? height - 1 : r); };
    // The two side edges come before the top and bottom ones. StoreOnly overwrites a whole byte,
    // so in the other order it would wipe row marks out of the corner bytes.
    if (bounds->left < 0 || p->clipped) {
        const int c = column(p->clipped ? p->clipLeft : 0);
        for (int i = k.top; i <= k.bottom; ++i)
            if (inside(p, o, c, i) == 1) plane.StoreOnly(c, i);
    }
    if (bounds->right >= width || (p->clipped && p->clipRight < width)) {
        const int c = column(p->clipped ? p->clipRight : width - 1);
        for (int i = k.top; i <= k.bottom; ++i)
            if (inside(p, o, c, i) == 1) plane.StoreOnly(c, i);
    }
    if (bounds->top < 0 || p->clipped) {
        const int r = row(p->clipped ? p->clipTop : 0);
        // Neighbouring pixels of a row share bytes, so the marks have to be added with Set;
        // StoreOnly would keep just the last one in each byte.
        for (int i = k.left; i <= k.right; ++i)
            if (inside(p, o, i, r) == 1) plane.Set(i, r);
    }
    if (bounds->bottom >= height || (p->clipped && p->clipBottom < height)) {
        const int r = row(p->clipped ? p->clipBottom : height - 1);
        for (int i = k.left; i <= k.right; ++i)
            if (inside(p, o, i, r) == 1) plane.Set(i, r);
    }
}

// Row r of plane B gets exactly the pixels left..right in the bytes holding
// them; whole bytes between become all ones.
void TavFillSpan(TavPlane& b, int r, int left, int right) {
    // Also turns away the negative markers kNone and kNotFound, leaving the row as it was.
    if (left > right || left < 0 || right >= b.width) return;
    const int per = b.PerByte();
    const int firstByte = left / per, lastByte = right / per;
    std::uint8_t* row = b.bytes + r * b.stride;
    auto bitsFrom = [&](int x) {  // pixels x .. end of its byte
        // At depth 1, pixel 10 has shift 5, which gives 0x3F: pixels 10 to 15.
        return static_cast<std::uint8_t>((1u << (b.Shift(x) + b.depth)) - 1);
    };
    auto bitsTo = [&](int x) {  // pixels start of its byte .. x
        // For the same pixel this gives 0xE0, pixels 8 to 10; the cast drops what is shifted out
        // of the byte.
        return static_cast<std::uint8_t>(0xFFu << b.Shift(x));
    };
    if (firstByte == lastByte) {
        // Both limits fall in one byte, so the masks are intersected: 10..12 at depth 1 is 0x3F &
        // 0xF8 = 0x38.
        row[firstByte] = static_cast<std::uint8_t>(bitsFrom(left) & bitsTo(right));
        return;
    }
    // The bytes are stored, not merged, so any edge mark inside them gives way to the span.
    row[firstByte] = bitsFrom(left);
    for (int i = firstByte + 1; i < lastByte; ++i) row[i] = 0xFF;
    row[lastByte] = bitsTo(right);
}

// Pass 1 of the silhouette builder: spans along the rows.
void TavMaskRows(const TavPlaneA& a, TavPlane& b, const TavRect& k, const TavRect& bounds,
                 const TavPlacement* p, const TavObject* o, TavInsideTestFn inside) {
    // The ends of the last row where they were known. They bridge gaps in the outline and supply
    // an end that the current row lacks.
    int prevL = kNone, prevR = kNone;
    int startRow = k.top;
    if ((k.top == 0 && bounds.top < 0) || p->clipped) {
        // The top row may hold marks from TavMaskEdges. It is kept as it is and serves only to
        // start the history.
        startRow = k.top + 1;
        const int first = b.FirstInBytes(k.top, 0, b.width - 1);
        if (first != kNotFound) {
            prevL = first;
            prevR = b.LastInBytes(k.top, 0, b.width - 1);
        }
    }
    int lastRow = kNotFound;
    if (b.FirstInBytes(k.bottom, 0, b.width - 1) != kNotFound) {
        // A marked bottom row is likewise left alone. Without marks, the search below finds the
        // last row with pixels in plane A, so that nothing is filled beneath the object.
        lastRow = k.bottom - 1;
    } else {
        for (int r = k.bottom; r >= k.top && lastRow == kNotFound; --r)
            if (a.FirstInBytes(r, k.left, k.right) != kNotFound) lastRow = r;
        if (lastRow == kNotFound) return;
    }

    for (int r = startRow; r <= lastRow; ++r) {
        // A mark in the byte at the clip edge means the shape is cut there, so the span starts at
        // that edge. Otherwise it starts at the first pixel drawn in the row.
        int L = b.ByteSet(k.left, r) ? k.left : a.FirstInBytes(r, k.left, k.right);
        int R = b.ByteSet(k.right, r) ? k.right
                : L == kNotFound      ? kNotFound
                                      : a.LastInBytes(r, k.left, k.right);
        // A left end jumping inwards by more than 5 pixels may be a gap in the outline. With the
        // old end at 20 and the new one at 30, columns 27 and 25 are probed. If either result is
        // not 0, meaning enclosed or outside the object, the old end stays. The right end mirrors
        // this.
        if (L != kNotFound && prevL != kNone && L - prevL > 5 &&
            (inside(p, o, L - 3, r) != 0 || inside(p, o, prevL + 5, r) != 0))
            L = prevL;
        if (R != kNotFound && prevR != kNone && prevR - R > 5 &&
            (inside(p, o, R + 3, r) != 0 || inside(p, o, prevR - 5, r) != 0))
            R = prevR;
        // Stored after the correction, so a gap several rows high stays bridged.
        if (L != kNotFound) prevL = L;
        if (R != kNotFound) prevR = R;

        int left = kNone, right = kNone;
        if (L != kNotFound && R != kNotFound) {
            left = L, right = R;
        } else if (L != kNotFound) {
            // Only a mark at the left edge gives a left end without a right one, since a pixel in
            // plane A would supply both. The right end then comes from the history; the next
            // branch is the mirror case.
            left = k.left, right = prevR;
        } else if (R != kNotFound) {
            left = prevL, right = k.right;
        } else if (prevL != kNone && prevR != kNone && r > 0) {
            // An empty row inside the shape: the span carries on while the
            // previous row is solid between the last known ends.
            int q = prevL + 1;
            while (q < prevR && a.Get(q, r - 1)) ++q;
            // An unset pixel was met in the row above, so the shape is still open. With ends 10
            // and 20 and pixel 14 unset, this row gets the span 10..20.
            if (q < prevR) {
                left = prevL, right = prevR;
            } else if (q == prevR) {
                // The row above is solid from end to end and closes the shape. Dropping the
                // history stops the fill from running on below it.
                prevL = prevR = kNone;
            }
        }
        // Without both ends, for instance before any history exists, the row is not touched.
        if (left != kNone && right != kNone) TavFillSpan(b, r, left, right);
    }
}

// First (or last) row from r0 towards r1 (inclusive) with pixel (c, row) set.
template <typename Byte>
int TavFirstInColumn(const TavPlaneOf<Byte>& plane, int c, int r0, int r1) {
    const int step = r0 <= r1 ? 1 : -1;
    // The end row is tested before the loop stops, so both limits are included, and r0 == r1 looks
    // at a single pixel.
    for (int r = r0;; r += step) {
        if (plane.Get(c, r)) return r;
        if (r == r1) return kNotFound;
    }
}

void TavClearColumn(TavPlane& b, int c, int r0, int r1) {
    // An empty range clears nothing. Callers rely on this when a span begins at the clip top and
    // r1 is one less than r0.
    for (int r = r0 < 0 ? 0 : r0; r <= r1 && r < b.height; ++r) b.Clear(c, r);
}

// Pass 2 of the silhouette builder: trims the spans along the columns.
void TavMaskColumns(const TavPlaneA& a, TavPlane& b, const TavRect& k, const TavRect& bounds,
                    const TavPlacement* p, const TavObject* o, TavInsideTestFn inside) {
    // The column pass follows the same rules as the row pass but only clears pixels. What the rows
    // filled therefore survives only where the column agrees.
    int prevT = kNone, prevB = kNone;
    int startCol = k.left;
    if ((k.left == 0 && bounds.left < 0) || p->clipped) {
        startCol = k.left + 1;
        // The history starts from plane B, which by now holds the edge marks and the spans of the
        // row pass.
        const int first = TavFirstInColumn(b, k.left, 0, b.height - 1);
        if (first != kNotFound) {
            prevT = first;
            prevB = TavFirstInColumn(b, k.left, b.height - 1, 0);
        }
    }
    int lastCol = kNotFound;
    if (TavFirstInColumn(b, k.right, 0, b.height - 1) != kNotFound) {
        lastCol = k.right - 1;
    } else {
        for (int c = k.right; c >= k.left && lastCol == kNotFound; --c)
            if (TavFirstInColumn(a, c, k.top, k.bottom) != kNotFound) lastCol = c;
        if (lastCol == kNotFound) return;
    }

    for (int c = startCol; c <= lastCol; ++c) {
        // A set pixel of plane B on the clip's top row means the shape reaches that edge.
        // Otherwise the column starts at its first pixel in plane A.
        const int T = b.Get(c, k.top) ? k.top : TavFirstInColumn(a, c, k.top, k.bottom);
        int Bot;
        if (b.Get(c, k.bottom)) {
            Bot = k.bottom;
        } else if (T == kNotFound) {
            // The empty-column rule: a hole in the shape keeps the span of
            // the column before while that column is solid between its ends.
            bool cleared = false;
            if (prevT != kNone && prevB != kNone && c > 0) {
                int q = prevT + 1;
                while (q < prevB && a.Get(c - 1, q)) ++q;
                // The column before has an unset pixel between its ends, so the shape is still
                // open. This empty column keeps the previous extent and loses only what lies above
                // and below it.
                if (q < prevB) {
                    TavClearColumn(b, c, k.top, prevT - 1);
                    TavClearColumn(b, c, prevB + 1, k.bottom);
                    cleared = true;
                } else if (q == prevB) {
                    // The column before is solid, so the shape ended there. The history is dropped
                    // and the whole column is cleared below.
                    prevT = prevB = kNone;
                }
            }
            if (!cleared) TavClearColumn(b, c, k.top, k.bottom);
            continue;
        } else {
            // May still find nothing when the top came from plane B; the history then stands in
            // for the bottom.
            Bot = TavFirstInColumn(a, c, k.bottom, k.top);
        }

        int top = T;
        if (T != kNotFound) {
            if (prevT != kNone && T - prevT > 5 &&
                (inside(p, o, c, T - 3) != 0 || inside(p, o, c, prevT + 5) != 0))
                top = prevT;
            // A missing bottom counts as row -1, so a previous bottom of 5 or more passes the
            // distance test and can be taken over, after probing row 2 and the row 5 above the old
            // end.
            const int b0 = Bot == kNotFound ? -1 : Bot;
            if (prevB != kNone && prevB - b0 > 5 &&
                (inside(p, o, c, b0 + 3) != 0 || inside(p, o, c, prevB - 5) != 0))
                Bot = prevB;
            prevT = top;
        }
        if (Bot != kNotFound) prevB = Bot;

        if (top == kNotFound) {
            // Only the bottom edge was reached, so the last known top decides how much is cleared
            // above.
            if (prevT != kNone) TavClearColumn(b, c, k.top, prevT - 1);
        } else if (Bot == kNotFound) {
            // No bottom is known for this column: it is cut below the last known one, or cleared
            // from row 0 if there is none.
            TavClearColumn(b, c, prevB == kNone ? 0 : prevB + 1, k.bottom);
        } else {
            TavClearColumn(b, c, k.top, top - 1);
            TavClearColumn(b, c, Bot + 1, k.bottom);
        }
    }
}

void TavMaskFill(const std::uint8_t* maskA, int height, int width, const TavRect* clip,
                 const TavRect* bounds, std::uint8_t* maskB, const TavPlacement* placement,
                 const TavObject* object, int depth) {
    const int stride = width * depth / 8;
    const TavPlaneA a{maskA, width, height, depth, stride};
    TavPlane b{maskB, width, height, depth, stride};
    const TavInsideTestFn inside = TavInsideTestFor(depth);
    // The rows must go first. The column pass adds no pixels, so on a plane without spans it would
    // have nothing to trim.
    TavMaskRows(a, b, *clip, *bounds, placement, object, inside);
    TavMaskColumns(a, b, *clip, *bounds, placement, object, inside);
}

std::uint32_t TavLoadWord(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

}  // namespace

int TavMaskPlaneBytes(int width, int height, int depth) {
    // Rounds up to a multiple of 4: 30 x 9 pixels at depth 1 take 33 bytes, which become 36.
    return (width * height * depth / 8 + 3) & ~3;
}

void TavMaskEdges1(const std::uint8_t*, std::uint8_t* maskB, int width, int height,
                   const TavPlacement* placement, const TavObject* object, int, const TavRect* clip,
                   const TavRect* bounds) {
    // The depth is fixed by the function chosen, and the depth argument is ignored. The pixel
    // pointer is unused too, since the inside test reads the pixels through the object.
    TavMaskEdges(maskB, width, height, placement, object, 1, clip, bounds);
}

void TavMaskEdges2(const std::uint8_t*, std::uint8_t* maskB, int width, int height,
                   const TavPlacement* placement, const TavObject* object, int, const TavRect* clip,
                   const TavRect* bounds) {
    TavMaskEdges(maskB, width, height, placement, object, 2, clip, bounds);
}

void TavMaskFill1(const std::uint8_t* maskA, int height, int width, const TavRect* clip,
                  const TavRect* bounds, std::uint8_t* maskB, const TavPlacement* placement,
                  const TavObject* object) {
    // The fill routines take height before width, the reverse of the edge and merge functions.
    // Both are plain integers, so the compiler would not notice a swap.
    TavMaskFill(maskA, height, width, clip, bounds, maskB, placement, object, 1);
}

void TavMaskFill2(const std::uint8_t* maskA, int height, int width, const TavRect* clip,
                  const TavRect* bounds, std::uint8_t* maskB, const TavPlacement* placement,
                  const TavObject* object) {
    TavMaskFill(maskA, height, width, clip, bounds, maskB, placement, object, 2);
}

int TavMaskCombine(const TavMaskPlanes& planes, std::uint8_t* frameBuffer, int width, int height,
                   const TavPlacement* placement, const TavObject* object, const TavRect* clip,
                   const TavRect* bounds) {
    const std::uint8_t* a = planes.maskA;
    std::uint8_t* b = planes.maskB;
    const int size = width * height * planes.depth / 8;
    if (placement->mode == TavPlaceSilhouette) {
        // Plane B holds only edge marks until this call, so the silhouette has to be completed
        // before the loop below reads it.
        if (planes.fill) planes.fill(a, height, width, clip, bounds, b, placement, object);
        const int whole = size & ~3;
        for (int i = 0; i < whole; i += 4) {
            const std::uint32_t bw = TavLoadWord(b + i);
            // A word without silhouette pixels is skipped whole, including any pixels plane A has
            // there.
            if (bw == 0) continue;
            // The frame is cleared under the silhouette before the object is added, so unset
            // pixels inside the shape come out as 0 and do not show the background. Frame 0xFF
            // with B 0x3C and A 0x24 gives 0xC3 | 0x24 = 0xE7.
            const std::uint32_t f = (TavLoadWord(frameBuffer + i) & ~bw) | TavLoadWord(a + i);
            std::memcpy(frameBuffer + i, &f, 4);
        }
        // The last word, with the bytes past the picture counted as 0 in
        // both planes and the frame left alone there.
        bool tailSet = false;
        for (int i = whole; i < size; ++i) tailSet = tailSet || b[i] != 0;
        // The remaining bytes are decided together, like one word above: a set bit in any of them
        // merges plane A into all of them.
        if (tailSet)
            for (int i = whole; i < size; ++i)
                frameBuffer[i] = static_cast<std::uint8_t>((frameBuffer[i] & ~b[i]) | a[i]);
    } else if (placement->mode == TavPlaceOverlay) {
        // Only set bits are added, so the frame stays visible inside the shape. Plane B plays no
        // part in this mode.
        for (int i = 0; i < size; ++i) frameBuffer[i] |= a[i];
    }
    return 0;
}
