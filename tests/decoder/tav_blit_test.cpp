// The blit routines against a slow pixel-by-pixel reference of the
// destination-to-source mapping, on random placements through every member,
// and hand-worked cases: shared bytes at the clip edges, negative positions,
// keys, a quarter turn and a mirrored packed row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compose/tav_blit.h"
#include "compose/tav_geometry.h"
#include "compose/tav_placement.h"
#include "tav/tav_records.h"

namespace zamtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Picks the entry point RunBlit calls. Packed and Blit8 take the depth as an argument, while Key4
// stands for a routine without one, so it belongs only with depth 4 data.
enum class Routine { Packed, Key4, Blit8 };

// Pixels are packed with the leftmost in the highest bits of a byte. At depth 2, X = 5 starts at
// bit 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3. At depth 8 the shift is 0 and
// the mask 255. X and Y must lie inside the buffer; nothing here checks them.
int PixelAt(const Bytes& buffer, int rowBytes, int depth, int X, int Y) {
    const int bit = X * depth;
    const int byte = buffer[static_cast<std::size_t>(Y * rowBytes + bit / 8)];
    return (byte >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
}

// Clears the pixel's bits before setting them, so the neighbours in the same byte survive. At
// depth 4, X = 1 gives shift 0 and only the low nibble changes. The value must fit in depth bits,
// because it is not masked and a larger one would spill into the pixel on its left.
void SetPixel(Bytes& buffer, int rowBytes, int depth, int X, int Y, int value) {
    const int bit = X * depth;
    const int shift = 8 - depth - bit % 8;
    std::uint8_t& byte = buffer[static_cast<std::size_t>(Y * rowBytes + bit / 8)];
    byte = static_cast<std::uint8_t>((byte & ~(((1 << depth) - 1) << shift)) | (value << shift));
}

// The inverse scale factor from the mode and the scale byte, Q8.
std::int64_t InverseScale(int mode, int scale) {
    // In mode 1 the byte is the size itself in 256ths, so its inverse is 65536 divided by it: 128
    // gives 512, two source pixels for each destination pixel, which halves the object.
    if (mode == 1 && scale > 0) return 65536 / scale;
    // In mode 2 the byte is already the inverse: 128 means half a source pixel for each
    // destination pixel, which doubles the object.
    if (mode == 2 && scale > 0) return scale;
    // Modes 0 and 3, and a zero byte in any mode, come out as 1:1. This also keeps the division
    // above from ever seeing zero.
    return 256;
}

// Rounding to the nearest integer matters at the quarter turns: the computed cosine of 90 degrees
// is a tiny nonzero number, and it becomes exactly 0 here, while the sine becomes exactly 16384.
std::int64_t Q14(double v) { return std::llround(16384.0 * v); }

// Straight from the result rule: every pixel of the clip (inside the frame)
// maps back to the object by the closed formulas; unmapped and keyed pixels
// keep their values.
void ReferenceBlit(const Bytes& pixels, Bytes& destination, int W, int H, const TavPlacement& p,
                   const TavObject& o, const TavRect& clip, int depth, bool keyed) {
    // The angle byte divides a full turn into 256 steps, so 64 is a quarter turn, with C = 0 and S
    // = 16384.
    const double turn = 2.0 * 3.14159265358979323846 * p.angle / 256.0;
    const std::int64_t C = Q14(std::cos(turn)), S = Q14(std::sin(turn));
    const std::int64_t fx = InverseScale(p.scaleModeX, p.scaleX), fy = InverseScale(p.scaleModeY, p.scaleY);
    // Rotation is judged by the angle alone; the placement's rotated flag is not read. An axis
    // counts as scaled by its mode even when its factor is 256, and the scaled formulas then give
    // the same result as the unscaled ones.
    const bool rotated = p.angle != 0, scaled = p.scaleModeX != 0 || p.scaleModeY != 0;
    // Both divisions are exact only when a row fills whole bytes, so the callers choose widths
    // that are multiples of 8 / depth.
    const int rowBytes = W * depth / 8, srcRowBytes = o.width * depth / 8;
    // Clip edges are inclusive. They are cut to the frame here because some callers pass clips
    // that reach past it on purpose.
    for (int Y = std::max(clip.top, 0); Y <= std::min(clip.bottom, H - 1); ++Y) {
        for (int X = std::max(clip.left, 0); X <= std::min(clip.right, W - 1); ++X) {
            const std::int64_t dx = X - p.x, dy = Y - p.y;
            std::int64_t u = dx, v = dy;
            if (rotated && scaled) {
                // The shift of 22 removes 14 fraction bits of the sine and cosine and 8 of the
                // scale. The half, 8192, is added before scaling and so is scaled too: with angle
                // 64, dx = 0, dy = 5 and fx = 512, u is 512 * 90112 >> 22 = 11, not 10. These
                // products pass 32 bits, hence the 64-bit integers.
                u = (fx * (C * dx + S * dy + 8192)) >> 22;
                v = (fy * (C * dy - S * dx + 8192)) >> 22;
            } else if (rotated) {
                // Without scaling the half simply rounds to the nearest source pixel: 81920 + 8192
                // shifted right by 14 is 5 for the quarter turn with dy = 5.
                u = (C * dx + S * dy + 8192) >> 14;
                v = (C * dy - S * dx + 8192) >> 14;
            } else if (scaled) {
                // The shift rounds down, which matters left of the anchor: dx = -1 with a factor
                // of 128 gives -1 and stays outside the object. A division rounding toward zero
                // would give 0 and draw the first column once too often.
                u = (dx * fx) >> 8;
                v = (dy * fy) >> 8;
            }
            // The test comes before mirroring, so mirrored and plain placements cover exactly the
            // same destination pixels and differ only in what they show there.
            if (u < 0 || u >= o.width || v < 0 || v >= o.height) continue;
            if (p.mirrorHorizontal) u = o.width - 1 - u;
            if (p.flipVertical) v = o.height - 1 - v;
            const int value = PixelAt(pixels, srcRowBytes, depth, static_cast<int>(u), static_cast<int>(v));
            // The key is compared as a whole integer, so a key above the largest pixel value, such
            // as 300 at depth 8, matches nothing and every mapped pixel is drawn.
            if (keyed && value == o.keyColour) continue;
            SetPixel(destination, rowBytes, depth, X, Y, value);
        }
    }
}

// The destination is a bare pointer so that a caller can aim it at the middle of a larger buffer,
// behind guard bytes.
void RunBlit(Routine routine, const Bytes& pixels, std::uint8_t* destination, int W, int H,
             const TavPlacement& p, const TavObject& o, const TavRect& clip, int depth) {
    switch (routine) {
        case Routine::Packed: TavBlitPacked(pixels.data(), destination, W, H, &p, &o, &clip, depth); break;
        case Routine::Key4: TavBlit4Key(pixels.data(), destination, W, H, &p, &o, &clip); break;
        case Routine::Blit8: TavBlit8(pixels.data(), destination, W, H, &p, &o, &clip, depth); break;
    }
}

// The object keeps a pointer into the caller's vector and owns nothing: the vector must outlive it
// and must not be resized meanwhile. The size is the byte count of all rows, exact when each row
// fills whole bytes.
TavObject MakeObject(int w, int h, int depth, Bytes& pixels, int keyColour = 0) {
    return TavObject{w, h, pixels.data(), w * h * depth / 8, keyColour, TavCodingRange};
}

// Pairs a routine with what it is expected to do. The mode goes into the placement the routine
// sees, while keyed goes only to ReferenceBlit, so the two must agree or the comparison fails for
// the wrong reason.
struct Family {
    std::string name;
    Routine routine;
    int depth;
    int mode;  // 2 selects the keyed members of TavBlit8
    bool keyed;
};

// Options of a member: bit 3 rotated, 2 scaled, 1 mirrored, 0 flipped.
TavPlacement RandomPlacement(std::mt19937& rng, int options, int W, int H, int w, int h, int mode) {
    // Both bounds are inclusive. The engine is the caller's, taken by reference, so each placement
    // continues the same random sequence.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Starts from zeros, so each option that is not selected leaves its fields neutral.
    TavPlacement p{};
    p.mode = mode;
    p.mirrorHorizontal = (options & 2) ? 1 : 0;
    p.flipVertical = (options & 1) ? 1 : 0;
    if (options & 8) {
        // A quarter of the draws come from this list, which holds the quarter and half turns and
        // the smallest turn either way; uniform draws would seldom hit them. Neither path gives 0,
        // which would mean no rotation.
        static const int kAngles[] = {64, 128, 192, 1, 255, 32};
        p.angle = static_cast<std::uint8_t>(pick(0, 3) == 0 ? kAngles[pick(0, 5)] : pick(1, 255));
        p.rotated = 1;
    }
    if (options & 4) {
        // Draws again until at least one axis is scaled, since both modes being 0 would make this
        // an unscaled placement. Mode 3 is let through.
        do {
            p.scaleModeX = static_cast<std::uint8_t>(pick(0, 3));
            p.scaleModeY = static_cast<std::uint8_t>(pick(0, 3));
        } while (p.scaleModeX == 0 && p.scaleModeY == 0);
        // Small bytes enlarge a lot under mode 1 and shrink under mode 2.
        p.scaleX = static_cast<std::uint8_t>(p.scaleModeX ? (pick(0, 4) == 0 ? pick(0, 8) : pick(0, 255)) : 0);
        // An axis without a mode gets byte 0. With a mode, one draw in five is from 0 to 8, so
        // extreme factors and the zero byte turn up often.
        p.scaleY = static_cast<std::uint8_t>(p.scaleModeY ? (pick(0, 4) == 0 ? pick(0, 8) : pick(0, 255)) : 0);
    }
    // Mostly overlapping the frame, sometimes anywhere around it.
    const bool near = pick(0, 3) != 0;
    // The near range keeps the middle of the object about inside the frame. The other range starts
    // 4 pixels beyond touching on either side, so some objects miss the frame entirely.
    p.x = near ? pick(-w / 2, W - w / 2) : pick(-w - 4, W + 4);
    p.y = near ? pick(-h / 2, H - h / 2) : pick(-h - 4, H + 4);
    if (pick(0, 2) == 0) {
        p.clipped = 1;
        p.clipLeft = pick(0, W - 1);
        // Drawn from the left edge upward, so the rectangle is never inverted; it may be a single
        // column.
        p.clipRight = pick(p.clipLeft, W - 1);
        p.clipTop = pick(0, H - 1);
        p.clipBottom = pick(p.clipTop, H - 1);
    }
    return p;
}

// Every member of every family, through its dispatcher, on random frames,
// objects, positions, scales, angles and clips; the bytes around the frame
// stay untouched.
TEST(TavBlit, EveryMemberFollowsTheMappingOnRandomPlacements) {
    // The last row sends mode 2 through the packed routine at depth 8 and still expects an opaque
    // copy: the mode must not turn keying on there.
    const Family families[] = {
        {"packed depth 1", Routine::Packed, 1, 0, false},
        {"packed depth 2", Routine::Packed, 2, 0, false},
        {"packed depth 4", Routine::Packed, 4, 0, false},
        {"keyed depth 4", Routine::Key4, 4, 2, true},
        {"opaque depth 8", Routine::Blit8, 8, 0, false},
        {"keyed depth 8", Routine::Blit8, 8, 2, true},
        {"depth 8 through the packed dispatcher", Routine::Packed, 8, 2, false},
    };
    constexpr int kGuard = 16;
    // A fixed seed makes a failure repeat with the same library, so the trial number in the
    // message is enough to find it again.
    std::mt19937 rng(20261222);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (const Family& family : families) {
        const int d = family.depth, perByte = 8 / d;
        for (int options = 0; options < 16; ++options) {
            for (int trial = 0; trial < 400; ++trial) {
                // Widths are multiples of the pixels in a byte, so rows are whole bytes: at depth
                // 1 this gives 8 to 112, at depth 8 it gives 1 to 70.
                const int W = perByte * pick(1, 64 / perByte + 6);
                const int H = pick(1, 40);
                const int w = perByte * pick(1, 40 / perByte + 3);
                const int h = pick(1, 30);
                Bytes pixels(static_cast<std::size_t>(w * h * d / 8));
                for (auto& b : pixels) b = static_cast<std::uint8_t>(pick(0, 255));
                // One key in ten is drawn from 0 to 300, which often exceeds what a pixel can hold
                // and so tests keys that match nothing.
                const int key = pick(0, 9) == 0 ? pick(0, 300) : pick(0, (1 << d) - 1);
                // With random bytes only about one pixel in 256 would equal the key, so about a
                // quarter are set to it. Keys from 256 up are left out because the narrowing cast
                // would turn them into some other value.
                if (d == 8 && key < 256) {
                    for (auto& b : pixels) {
                        if (pick(0, 3) == 0) b = static_cast<std::uint8_t>(key);
                    }
                }
                const TavObject o = MakeObject(w, h, d, pixels, key);
                TavPlacement p = RandomPlacement(rng, options, W, H, w, h, family.mode);
                TavRect clip{};
                // The four kinds of clip: from the geometry, the whole frame, a part of the frame,
                // and one that may reach outside or be empty.
                const int shape = pick(0, 3);
                if (shape == 0) {
                    // The route a frame takes: the geometry moves the anchor and clips.
                    if (TavPlaceGeometry(W, H, &p, &clip, nullptr, &o) != 0) continue;
                } else if (shape == 1) {
                    clip = {0, 0, W - 1, H - 1};
                } else if (shape == 2) {
                    clip.left = pick(0, W - 1), clip.right = pick(clip.left, W - 1);
                    clip.top = pick(0, H - 1), clip.bottom = pick(clip.top, H - 1);
                } else {
                    // Reaching past the frame: nothing outside it may change.
                    clip = {pick(-20, W), pick(-20, H), pick(0, W + 20), pick(0, H + 20)};
                }
                const int frameBytes = W * H * d / 8;
                Bytes frame(static_cast<std::size_t>(frameBytes + 2 * kGuard));
                for (auto& b : frame) b = static_cast<std::uint8_t>(pick(0, 255));
                // The expected picture starts from the same noise as the frame, so a pixel that
                // should have been left alone is checked as strictly as one that should be drawn.
                Bytes expected(frame.begin() + kGuard, frame.end() - kGuard);
                ReferenceBlit(pixels, expected, W, H, p, o, clip, d, family.keyed);
                const Bytes before = frame;
                RunBlit(family.routine, pixels, frame.data() + kGuard, W, H, p, o, clip, d);
                const Bytes got(frame.begin() + kGuard, frame.end() - kGuard);
                ASSERT_EQ(got, expected)
                    << family.name << ", options " << options << ", trial " << trial << ": frame " << W
                    << "x" << H << ", object " << w << "x" << h << " at (" << p.x << ", " << p.y
                    << "), angle " << int(p.angle) << ", scale modes " << int(p.scaleModeX) << "/"
                    << int(p.scaleModeY) << " bytes " << int(p.scaleX) << "/" << int(p.scaleY) << ", clip ("
                    << clip.left << ", " << clip.top << ", " << clip.right << ", " << clip.bottom << ")";
                // The blit got a pointer 16 bytes into the buffer, so a write just before or after
                // the frame shows up here even when the picture itself is right.
                ASSERT_TRUE(std::equal(before.begin(), before.begin() + kGuard, frame.begin()));
                ASSERT_TRUE(std::equal(before.end() - kGuard, before.end(), frame.end() - kGuard));
            }
        }
    }
}

// Single rows small enough to check on paper. Each case states the frame before, the object, where
// it goes and the exact bytes after, so it does not depend on ReferenceBlit.
TEST(TavBlit, HandWorkedRows) {
    struct Case {
        std::string name;
        Routine routine;
        int depth;
        int W;
        Bytes frame;  // one row
        int w;
        Bytes pixels;  // one row
        int x;
        bool mirror;
        int mode;
        int keyColour;
        TavRect clip;
        Bytes expected;
    };
    // Two traces. At x = 3 and depth 1, eight zero pixels cover columns 3 to 10: byte 0 keeps its
    // top three bits, 0xE0, and byte 1 loses its top three, 0x1F. At x = -3 the bits of 0xA53C
    // move left by three, so columns 0 to 12 read 00101001 11100, and the last three ones of the
    // frame complete 0xE7.
    const Case cases[] = {
        {"depth 1 at x = 3: the pixels beside the object in its bytes stay", Routine::Packed, 1, 32,
         {0xFF, 0xFF, 0xFF, 0xFF}, 8, {0x00}, 3, false, 0, 0, {3, 0, 10, 0}, {0xE0, 0x1F, 0xFF, 0xFF}},
        {"depth 1 at x = -3: object columns 3 onward from frame column 0", Routine::Packed, 1, 32,
         {0xFF, 0xFF, 0xFF, 0xFF}, 16, {0xA5, 0x3C}, -3, false, 0, 0, {0, 0, 12, 0},
         {0x29, 0xE7, 0xFF, 0xFF}},
        {"depth 2, private clip from the middle of a byte", Routine::Packed, 2, 16,
         {0xFF, 0xFF, 0xFF, 0xFF}, 8, {0x00, 0x00}, 0, false, 0, 0, {2, 0, 7, 0},
         {0xF0, 0x00, 0xFF, 0xFF}},
        {"depth 1, clipped at x = -8: whole bytes shifted by one", Routine::Packed, 1, 24,
         {0xFF, 0xFF, 0xFF}, 24, {0x12, 0x34, 0x56}, -8, false, 0, 0, {0, 0, 15, 0}, {0x34, 0x56, 0xFF}},
        {"depth 1, clipped at x = -16", Routine::Packed, 1, 24, {0xFF, 0xFF, 0xFF}, 24,
         {0x12, 0x34, 0x56}, -16, false, 0, 0, {0, 0, 7, 0}, {0x56, 0xFF, 0xFF}},
        {"depth 2, clipped at x = -4, clip ending inside a byte", Routine::Packed, 2, 12,
         {0x00, 0x00, 0x00}, 12, {0x12, 0x34, 0x56}, -4, false, 0, 0, {0, 0, 5, 0}, {0x34, 0x50, 0x00}},
        {"depth 4 keyed, key 20 is no pixel value: all opaque", Routine::Key4, 4, 4, {0x99, 0x99}, 4,
         {0x04, 0x40}, 0, false, 2, 20, {0, 0, 3, 0}, {0x04, 0x40}},
        {"depth 4 keyed, key 4 lets those nibbles through", Routine::Key4, 4, 4, {0x99, 0x99}, 4,
         {0x04, 0x40}, 0, false, 2, 4, {0, 0, 3, 0}, {0x09, 0x90}},
        {"depth 8 keyed, every pixel the key: nothing changes", Routine::Blit8, 8, 4,
         {1, 2, 3, 4}, 4, {7, 7, 7, 7}, 0, false, 2, 7, {0, 0, 3, 0}, {1, 2, 3, 4}},
        {"depth 8 opaque ignores the key", Routine::Blit8, 8, 4, {1, 2, 3, 4}, 4, {7, 7, 7, 7}, 0,
         false, 0, 7, {0, 0, 3, 0}, {7, 7, 7, 7}},
        {"depth 2 mirrored, width 4: 0x1B drawn as 0xE4", Routine::Packed, 2, 8, {0x00, 0x00}, 4,
         {0x1B}, 4, true, 0, 0, {4, 0, 7, 0}, {0x00, 0xE4}},
    };
    for (const Case& c : cases) {
        // A copy, because the object needs a pointer to writable pixels and the table is constant.
        Bytes pixels = c.pixels;
        const TavObject o = MakeObject(c.w, 1, c.depth, pixels, c.keyColour);
        TavPlacement p{};
        p.x = c.x;
        p.mode = c.mode;
        p.mirrorHorizontal = c.mirror ? 1 : 0;
        // The flag goes with a negative anchor; in those cases the clip starts at frame column 0.
        p.clipped = c.x < 0 ? 1 : 0;
        Bytes frame = c.frame;
        RunBlit(c.routine, pixels, frame.data(), c.W, 1, p, o, c.clip, c.depth);
        EXPECT_EQ(frame, c.expected) << c.name;
    }
}

// A quarter turn: the object's top row becomes the box's right column, read
// downward, at every depth.
TEST(TavBlit, QuarterTurnPutsTheTopRowDownTheRightColumn) {
    for (int d : {1, 2, 4, 8}) {
        // Width and height differ, so a box whose sides were not swapped by the turn would fail
        // the bounds checks below.
        constexpr int w = 16, h = 8, W = 32, H = 32, X0 = 5, Y0 = 9;
        Bytes pixels(w * h * d / 8);
        std::mt19937 rng(static_cast<unsigned>(d));
        for (auto& b : pixels) b = static_cast<std::uint8_t>(rng());
        const TavObject o = MakeObject(w, h, d, pixels);
        TavPlacement p{};
        p.x = X0, p.y = Y0, p.angle = 64, p.rotated = 1;
        TavRect clip{}, bounds{};
        // The same placement is passed on to the blit afterwards, so any change the geometry makes
        // to it takes effect there. The bounds are inclusive, hence the added 1 in the size
        // checks.
        ASSERT_EQ(TavPlaceGeometry(W, H, &p, &clip, &bounds, &o), 0);
        ASSERT_EQ(bounds.right - bounds.left + 1, h);
        ASSERT_EQ(bounds.bottom - bounds.top + 1, w);
        Bytes frame(W * H * d / 8, 0);
        const int rowBytes = W * d / 8;
        if (d == 8) {
            TavBlit8(pixels.data(), frame.data(), W, H, &p, &o, &clip, d);
        } else {
            TavBlitPacked(pixels.data(), frame.data(), W, H, &p, &o, &clip, d);
        }
        for (int v = 0; v < h; ++v) {
            for (int u = 0; u < w; ++u) {
                // 7 is h - 1. Source (0, 0) lands at (12, 9), the top of the right column, and
                // source (15, 7) at (5, 24), the bottom of the left one.
                ASSERT_EQ(PixelAt(frame, rowBytes, d, X0 + 7 - v, Y0 + u), PixelAt(pixels, w * d / 8, d, u, v))
                    << "depth " << d << ", source (" << u << ", " << v << ")";
            }
        }
    }
}

// Inputs the routines cannot draw safely leave the destination alone.
TEST(TavBlit, UnusableInputDrawsNothing) {
    // The result separates two kinds of refusal: a depth the routine does not take returns 1,
    // while unusable sizes or pixels return 0. Both must leave the frame as it was.
    struct Case {
        std::string name;
        int depth;
        int W;
        int objectWidth;
        int objectSize;  // bytes the object claims
        bool nullPixels;
        int result;  // of TavBlitPacked
    };
    // The size case claims 63 bytes where 8 rows of 8 need 64. The last two have rows that end
    // inside a byte: 3 pixels of 1 bit, and 2 pixels of 2 bits.
    const Case cases[] = {
        {"depth 3", 3, 8, 8, 64, false, 1},
        {"depth 16", 16, 8, 8, 64, false, 1},
        {"object smaller than its rows", 8, 8, 8, 63, false, 0},
        {"no pixels", 8, 8, 8, 64, true, 0},
        {"frame row of 3 bits at depth 1", 1, 3, 8, 8, false, 0},
        {"object row of 4 bits at depth 2", 2, 8, 2, 8, false, 0},
    };
    for (const Case& c : cases) {
        // Pixels are all ones and the frame all zeros, so a single drawn pixel would change the
        // result.
        Bytes pixels(64, 0xFF), frame(64, 0);
        const TavObject o{c.objectWidth, 8, c.nullPixels ? nullptr : pixels.data(), c.objectSize, 0,
                          TavCodingRange};
        const TavPlacement p{};
        const TavRect clip{0, 0, c.W - 1, 7};
        EXPECT_EQ(TavBlitPacked(c.nullPixels ? nullptr : pixels.data(), frame.data(), c.W, 8, &p, &o, &clip,
                                c.depth),
                  c.result)
            << c.name;
        EXPECT_EQ(frame, Bytes(64, 0)) << c.name;
    }
}

}  // namespace
}  // namespace zamtest

namespace zamtest {
namespace {

// The depth-8 members' faster rows (column tables, rows gathered once for
// every row that reads the same source row, straight 1:1 copies) against
// their pixel-by-pixel forms, with the gathers held to each vector level
// (plain loops, shuffles, permutes), on frames and objects up to the largest
// sizes and frames wider than the column table.
TEST(TavBlit, Depth8RowsEqualThePixelByPixelMembers) {
    std::mt19937 rng(300);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 3000; ++trial) {
        // One trial in ten uses a frame of 257 to 700 columns, beyond the 256 that the other
        // trials stop at. Its height is kept low to save time.
        const bool wide = pick(0, 9) == 0;
        const int W = wide ? pick(257, 700) : pick(1, 256), H = wide ? pick(1, 16) : pick(1, 256);
        const int w = pick(1, 256), h = pick(1, 64);
        Bytes pixels(static_cast<std::size_t>(w * h));
        // A quarter of the pixels are 7, which is also the usual key, so keyed rows mix drawn and
        // skipped pixels. With the key 300 nothing is skipped.
        for (auto& b : pixels) b = static_cast<std::uint8_t>(pick(0, 3) == 0 ? 7 : pick(0, 255));
        const TavObject o = MakeObject(w, h, 8, pixels, pick(0, 9) == 0 ? 300 : 7);
        const int options = pick(0, 7);  // not rotated
        TavPlacement p = RandomPlacement(rng, options, W, H, w, h, pick(0, 1) ? 2 : 0);
        if ((options & 4) && pick(0, 2) == 0) {
            // The common factors: 1:1, 2x, 0.5x, 3x, 0.25x.
            static const int kScales[] = {256, 128, 512, 85, 1024};
            const int inverse = kScales[pick(0, 4)];
            // Factors above 256 fit only mode 1, as 65536 / factor: 512 becomes byte 128 and 1024
            // becomes 64. Those below go into mode 2 unchanged: 128 and 85.
            p.scaleModeX = p.scaleModeY = inverse > 256 ? 1 : 2;
            p.scaleX = p.scaleY = static_cast<std::uint8_t>(inverse > 256 ? 65536 / inverse : inverse & 0xFF);
            // 256 fits in no byte, so 1:1 is written as mode 1 with byte 0. The placement still
            // counts as scaled, which sends a straight copy through the scaled path.
            if (inverse == 256) p.scaleModeX = p.scaleModeY = 1, p.scaleX = p.scaleY = 0;
        }
        TavRect clip{};
        if (TavPlaceGeometry(W, H, &p, &clip, nullptr, &o) != 0) continue;
        Bytes frame(static_cast<std::size_t>(W * H));
        for (auto& b : frame) b = static_cast<std::uint8_t>(pick(0, 255));
        Bytes plain = frame;
        // The pixel-by-pixel result is computed once; each gather level then starts from its own
        // copy of the same noise, so one level cannot hide the error of another.
        TavBlit8Reference(pixels.data(), plain.data(), W, H, &p, &o, &clip);
        for (int gather = 0; gather <= 2; ++gather) {
            Bytes fast = frame;
            TavBlit8Gathering(gather, pixels.data(), fast.data(), W, H, &p, &o, &clip);
            ASSERT_EQ(fast, plain) << "trial " << trial << " gather " << gather << " options " << options
                                   << " mode " << p.mode << " frame " << W << "x" << H << " object " << w
                                   << "x" << h << " scales " << int(p.scaleModeX) << "/" << int(p.scaleX)
                                   << " " << int(p.scaleModeY) << "/" << int(p.scaleY);
        }
    }
}

}  // namespace
}  // namespace zamtest

namespace zamtest {
namespace {

// The rotated members, whose rows are narrowed to the pixels that map inside
// the object, against the walk over the whole clip that tests every pixel:
// every family and depth, random angles (the quarter turns among them),
// scales, sizes, positions, clips, mirrors and keys.
TEST(TavBlit, RotatedSpansEqualTheWholeClipWalk) {
    std::mt19937 rng(301);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 6000; ++trial) {
        const int family = pick(0, 6);  // packed 1, 2, 4, 8; keyed 4; depth 8 opaque and keyed
        // Families 0 to 3 give depths 1, 2, 4 and 8 by shifting; family 4 is depth 4, and 5 and 6
        // are depth 8.
        const int depth = family < 4 ? 1 << family : family == 4 ? 4 : 8;
        const int perByte = 8 / depth;
        const int W = perByte * pick(1, 256 / perByte), H = pick(1, 256);
        // A quarter of the objects may be up to 256 rows high; the rest stop at 48, which keeps
        // 6000 trials quick.
        const int w = perByte * pick(1, 256 / perByte), h = pick(1, pick(0, 3) == 0 ? 256 : 48);
        const int srcRowBytes = w * depth / 8;
        Bytes pixels(static_cast<std::size_t>(srcRowBytes * h));
        for (auto& b : pixels) b = static_cast<std::uint8_t>(pick(0, 255));
        const TavObject o = MakeObject(w, h, depth, pixels, pick(0, 9) == 0 ? 300 : pick(0, (1 << depth) - 1));
        // The 8 forces a rotation, and the low bits choose scaling and mirroring at random. Only
        // family 6 needs mode 2, because keying at depth 4 is chosen by calling TavBlit4Key
        // itself.
        TavPlacement p = RandomPlacement(rng, 8 | pick(0, 7), W, H, w, h, family == 6 ? 2 : 0);
        TavRect clip{};
        if (TavPlaceGeometry(W, H, &p, &clip, nullptr, &o) != 0) continue;
        Bytes fast(static_cast<std::size_t>(W * depth / 8 * H));
        for (auto& b : fast) b = static_cast<std::uint8_t>(pick(0, 255));
        Bytes whole = fast;
        // Each branch pairs a routine with its own whole-clip form and identical arguments, so any
        // difference comes from how the rows were narrowed.
        if (family == 4) {
            TavBlit4Key(pixels.data(), fast.data(), W, H, &p, &o, &clip);
            TavBlit4KeyReference(pixels.data(), whole.data(), W, H, &p, &o, &clip);
        } else if (family >= 5) {
            TavBlit8(pixels.data(), fast.data(), W, H, &p, &o, &clip, 8);
            TavBlit8Reference(pixels.data(), whole.data(), W, H, &p, &o, &clip);
        } else {
            TavBlitPacked(pixels.data(), fast.data(), W, H, &p, &o, &clip, depth);
            TavBlitPackedReference(pixels.data(), whole.data(), W, H, &p, &o, &clip, depth);
        }
        ASSERT_EQ(fast, whole) << "trial " << trial << " family " << family << " angle " << int(p.angle)
                               << " scale modes " << int(p.scaleModeX) << "/" << int(p.scaleModeY) << " "
                               << int(p.scaleX) << "/" << int(p.scaleY) << " at " << p.x << "," << p.y
                               << " object " << w << "x" << h;
    }
}

}  // namespace
}  // namespace zamtest
