// The members that work pixel by pixel: rotated and scaled placements at
// every depth, the keyed ones, and the mirrored copies of depth 8. Each is one
// instance of TavBlitPixels, so its loop carries only its own options.
//
// The mapping is stepped: per pixel the source column accumulator grows by fx
// (scaled) or the two rotation accumulators by C and -S (pre-multiplied by fx
// and fy when also scaled, in 64 bits since fx reaches 65536), per row the
// scaled source row by fy; every step equals the closed form exactly.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "compose/tav_blit_gather.h"
#include "compose/tav_blit_members.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

template <int D>
unsigned TavBlitRead(const std::uint8_t* row, int u) {
    if constexpr (D == 8) {
        return row[u];
    } else {
        const int bit = u * D;  // a shift: D is a power of two
        return (row[bit >> 3] >> (8 - D - (bit & 7))) & ((1u << D) - 1);
    }
}

template <int D>
void TavBlitWrite(std::uint8_t* row, int X, unsigned value) {
    if constexpr (D == 8) {
        row[X] = static_cast<std::uint8_t>(value);
    } else {
        const int bit = X * D;
        const int shift = 8 - D - (bit & 7);
        std::uint8_t& b = row[bit >> 3];
        b = static_cast<std::uint8_t>((b & ~(((1u << D) - 1) << shift)) | (value << shift));
    }
}

template <int D, bool Key>
void TavBlitPut(std::uint8_t* row, int X, unsigned value, unsigned key) {
    if constexpr (Key) {
        if (value == key) return;
    }
    TavBlitWrite<D>(row, X, value);
}

// floor(n / d) for d > 0.
std::int64_t TavFloorDiv(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    return q - ((n % d != 0 && n < 0) ? 1 : 0);
}

// floor((n0 + k i) / d) for i = 0, 1, 2...: the quotient and remainder are
// stepped, so a row costs no division.
struct TavFloorSteps {
    std::int64_t q, r, d, kq, kr;
    TavFloorSteps(std::int64_t n0, std::int64_t k, std::int64_t divisor) : d(divisor) {
        q = TavFloorDiv(n0, d);
        r = n0 - q * d;
        kq = TavFloorDiv(k, d);
        kr = k - kq * d;
    }
    void Step() {
        q += kq;
        r += kr;
        if (r >= d) r -= d, ++q;
    }
};

// One source axis of a rotated mapping: its accumulator is p dx + m dy + q0
// and the axis lies inside the object while 0 <= accumulator <= limit. Per
// row that holds for the dx of [lo, hi]; when p is 0 it holds for the whole
// row (the rows where it does not are outside the turned bounding box).
struct TavAxisSpan {
    TavFloorSteps lo, hi;
    // With t = accumulator (p > 0) or limit - accumulator (p < 0), the row
    // span is lo = ceil(-t0 / |p|), hi = floor((limit - t0) / |p|), t0 the
    // part that does not depend on dx.
    static TavAxisSpan Make(std::int64_t p, std::int64_t m, std::int64_t q0, std::int64_t limit,
                            std::int64_t dy0) {
        constexpr std::int64_t far = std::int64_t{1} << 40;
        if (p == 0) return TavAxisSpan{TavFloorSteps(-far, 0, 1), TavFloorSteps(far, 0, 1)};
        const std::int64_t d = p > 0 ? p : -p, sm = p > 0 ? m : -m;
        const std::int64_t t0 = (p > 0 ? q0 : limit - q0) + sm * dy0;
        return TavAxisSpan{TavFloorSteps(d - 1 - t0, -sm, d), TavFloorSteps(limit - t0, -sm, d)};
    }
    void Step() {
        lo.Step();
        hi.Step();
    }
};

// out[k outStride + j] = in[j inStride + k] for j, k < 16: sixteen rows
// turned into sixteen columns.
inline void TavTranspose16(const std::uint8_t* in, std::ptrdiff_t inStride, std::uint8_t* out,
                           std::ptrdiff_t outStride) {
#if defined(__SSE2__)
    // Four rounds of pairwise interleaves, at 8, 16, 32 and 64 bits; vector
    // i ends up holding column k, i being k with its four bits reversed.
    __m128i x[16];
    for (int j = 0; j < 16; ++j) x[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j * inStride));
    auto round = [&x](auto lo, auto hi) {
        __m128i y[16];
        for (int i = 0; i < 8; ++i) y[i] = lo(x[2 * i], x[2 * i + 1]), y[i + 8] = hi(x[2 * i], x[2 * i + 1]);
        for (int i = 0; i < 16; ++i) x[i] = y[i];
    };
    round([](__m128i p, __m128i q) { return _mm_unpacklo_epi8(p, q); },
          [](__m128i p, __m128i q) { return _mm_unpackhi_epi8(p, q); });
    round([](__m128i p, __m128i q) { return _mm_unpacklo_epi16(p, q); },
          [](__m128i p, __m128i q) { return _mm_unpackhi_epi16(p, q); });
    round([](__m128i p, __m128i q) { return _mm_unpacklo_epi32(p, q); },
          [](__m128i p, __m128i q) { return _mm_unpackhi_epi32(p, q); });
    round([](__m128i p, __m128i q) { return _mm_unpacklo_epi64(p, q); },
          [](__m128i p, __m128i q) { return _mm_unpackhi_epi64(p, q); });
    constexpr int reversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int k = 0; k < 16; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * outStride), x[reversed[k]]);
#else
    for (int k = 0; k < 16; ++k)
        for (int j = 0; j < 16; ++j) out[k * outStride + j] = in[j * inStride + k];
#endif
}

// A quarter turn at depth 8, unscaled: every pixel of the rectangle
// [X0, X1] x [Y0, Y1] maps inside the object, destination (X, Y) taking
// source column u0 + su (Y - Y0) of row v0 + sv (X - X0), su and sv +1 or
// -1. Tiles of 16 x 16 are transposed whole, the edges pixel by pixel.
template <bool Key>
void TavBlit8QuarterTurnTiles(const TavBlitArgs& a, int X0, int X1, int Y0, int Y1, int u0, int su, int v0,
                              int sv) {
    constexpr int T = 16;
    const unsigned key = static_cast<unsigned>(a.keyColour);
    auto source = [&](int X) { return a.pixels + (v0 + sv * (X - X0)) * a.srcRowBytes; };
    auto put = [&](int X, int Y) {
        TavBlitPut<8, Key>(a.destination + Y * a.rowBytes, X, source(X)[u0 + su * (Y - Y0)], key);
    };
    alignas(16) std::uint8_t tile[T][T];
    const std::ptrdiff_t srcStep = std::ptrdiff_t{sv} * a.srcRowBytes, dstStep = std::ptrdiff_t{su} * a.rowBytes;
    int Y = Y0;
    for (; Y + T - 1 <= Y1; Y += T) {
        // The tile's source columns, least first; su < 0 reads them right to left.
        const int column = su > 0 ? u0 + (Y - Y0) : u0 - (Y - Y0) - (T - 1);
        int X = X0;
        for (; X + T - 1 <= X1; X += T) {
            // Tile row k goes to destination row Y + k, or Y + T - 1 - k when su < 0.
            std::uint8_t* dst = a.destination + (su > 0 ? Y : Y + T - 1) * a.rowBytes + X;
            if constexpr (Key) {
                TavTranspose16(source(X) + column, srcStep, tile[0], T);
                for (int k = 0; k < T; ++k) TavBlit8KeyRun(tile[k], dst + k * dstStep, T, key);
            } else {
                TavTranspose16(source(X) + column, srcStep, dst, dstStep);
            }
        }
        for (int i = 0; i < T; ++i)
            for (int x = X; x <= X1; ++x) put(x, Y + i);
    }
    for (; Y <= Y1; ++Y)
        for (int X = X0; X <= X1; ++X) put(X, Y);
}

// The quarter turns at depth 8, unscaled: false for other angles. With
// C = 0 and S = +-16384 the mapping is exact, u = dy and v = -dx for S > 0,
// u = -dy and v = dx otherwise, so the pixels that map inside the object
// make a rectangle.
template <bool Key, bool MirH, bool FlipV>
bool TavBlit8QuarterTurn(const TavBlitArgs& a) {
    if (a.C != 0 || (a.S != 16384 && a.S != -16384)) return false;
    const int sign = a.S > 0 ? 1 : -1;
    const int dyLo = sign > 0 ? 0 : 1 - a.w, dxLo = sign > 0 ? 1 - a.h : 0;
    const int X0 = std::max(a.left, a.x + dxLo), X1 = std::min(a.right, a.x + dxLo + a.h - 1);
    const int Y0 = std::max(a.top, a.y + dyLo), Y1 = std::min(a.bottom, a.y + dyLo + a.w - 1);
    if (X0 > X1 || Y0 > Y1) return true;
    int u0 = sign * (Y0 - a.y), su = sign, v0 = -sign * (X0 - a.x), sv = -sign;
    if constexpr (MirH) u0 = a.w - 1 - u0, su = -su;
    if constexpr (FlipV) v0 = a.h - 1 - v0, sv = -sv;
    TavBlit8QuarterTurnTiles<Key>(a, X0, X1, Y0, Y1, u0, su, v0, sv);
    return true;
}

// Rotated (and maybe scaled). Whole walks every pixel of the clip and tests
// each mapped position, the plain form the spans are checked against;
// otherwise each row is narrowed beforehand to the pixels that map inside
// the object, worked out exactly from the same accumulators, and only the
// rows of the turned bounding box are visited.
template <int D, bool Key, bool Scale, bool MirH, bool FlipV, bool Whole>
void TavBlitRotated(const TavBlitArgs& a) {
    const unsigned key = static_cast<unsigned>(a.keyColour);
    // The source row changes from pixel to pixel: its offset comes from a table.
    std::int32_t rowOffsets[TavBlitMaxSide];
    for (int v = 0, offset = 0; v < a.h; ++v, offset += a.srcRowBytes) rowOffsets[v] = offset;
    constexpr int shift = Scale ? 22 : 14;
    const std::int64_t mx = Scale ? a.fx : 1, my = Scale ? a.fy : 1;
    const std::int64_t C = a.C, S = a.S;
    const std::int64_t stepU = mx * C, stepV = -my * S;
    // Copies: the bytes written could otherwise alias the arguments, which
    // would then be read again after every pixel.
    const std::uint8_t* const pixels = a.pixels;
    const int x = a.x, w = a.w, h = a.h;
    // Unscaled, narrowed rows visit only pixels that map inside the object:
    // their accumulators lie in [0, 2^22) and fit 32 bits.
    using Acc = std::conditional_t<Scale || Whole, std::int64_t, std::int32_t>;
    auto draw = [&](std::uint8_t* dst, int dy, int from, int to) {
        const int dx0 = from - x;
        Acc au = static_cast<Acc>(mx * (C * dx0 + S * dy + 8192));
        Acc av = static_cast<Acc>(my * (C * dy - S * dx0 + 8192));
        const Acc du = static_cast<Acc>(stepU), dv = static_cast<Acc>(stepV);
        for (int X = from; X <= to; ++X, au += du, av += dv) {
            int u = static_cast<int>(au >> shift);
            int v = static_cast<int>(av >> shift);
            if constexpr (Whole) {
                if (static_cast<unsigned>(u) >= static_cast<unsigned>(w) ||
                    static_cast<unsigned>(v) >= static_cast<unsigned>(h))
                    continue;
            }
            if constexpr (MirH) u = w - 1 - u;
            if constexpr (FlipV) v = h - 1 - v;
            TavBlitPut<D, Key>(dst, X, TavBlitRead<D>(pixels + rowOffsets[v], u), key);
        }
    };
    if constexpr (Whole) {
        for (int Y = a.top; Y <= a.bottom; ++Y) draw(a.destination + Y * a.rowBytes, Y - a.y, a.left, a.right);
        return;
    }
    const std::int64_t limitU = (std::int64_t{a.w} << shift) - 1, limitV = (std::int64_t{a.h} << shift) - 1;
    // The turned bounding box's rows: with the unscaled accumulators
    // p = C dx + S dy and q = C dy - S dx, (C^2 + S^2) dy = S p + C q exactly,
    // and p, q each keep to the range that maps inside the object.
    const std::int64_t pLo = -8192, pHi = limitU / mx - 8192, qLo = -8192, qHi = limitV / my - 8192;
    const std::int64_t n2 = C * C + S * S;
    const std::int64_t low = std::min(S * pLo, S * pHi) + std::min(C * qLo, C * qHi);
    const std::int64_t high = std::max(S * pLo, S * pHi) + std::max(C * qLo, C * qHi);
    const int top = static_cast<int>(std::max<std::int64_t>(a.top, a.y + TavFloorDiv(low + n2 - 1, n2)));
    const int bottom = static_cast<int>(std::min<std::int64_t>(a.bottom, a.y + TavFloorDiv(high, n2)));
    if (top > bottom) return;
    TavAxisSpan spanU = TavAxisSpan::Make(stepU, mx * S, mx * 8192, limitU, top - a.y);
    TavAxisSpan spanV = TavAxisSpan::Make(stepV, my * C, my * 8192, limitV, top - a.y);
    for (int Y = top; Y <= bottom; ++Y, spanU.Step(), spanV.Step()) {
        const std::int64_t lo = std::max({std::int64_t{a.left - a.x}, spanU.lo.q, spanV.lo.q});
        const std::int64_t hi = std::min({std::int64_t{a.right - a.x}, spanU.hi.q, spanV.hi.q});
        if (lo <= hi) {
            draw(a.destination + Y * a.rowBytes, Y - a.y, static_cast<int>(a.x + lo), static_cast<int>(a.x + hi));
        }
    }
}

// Depth 8, unrotated, scaled or mirrored: every row reads the same source
// columns, worked out once; each source row is gathered once for all the
// destination rows that read it. Clips wider than the table go in parts.
template <bool Key, bool Scale, bool MirH, bool FlipV>
void TavBlit8Columns(const TavBlitArgs& a) {
    if (a.right - a.left >= TavBlitMaxSide) {
        TavBlitArgs part = a;
        for (part.left = a.left; part.left <= a.right; part.left += TavBlitMaxSide) {
            part.right = std::min(a.right, part.left + TavBlitMaxSide - 1);
            TavBlit8Columns<Key, Scale, MirH, FlipV>(part);
        }
        return;
    }
    TavColumnTable t;
    TavMakeColumns(a, Scale ? a.fx : 256, MirH, a.gather, t);
    const unsigned key = Key ? static_cast<unsigned>(a.keyColour) : TavGatherOpaque;
    const int fy = Scale ? a.fy : 256;
    TavGatherBlit(t, TavGatherRowSteps{a.pixels, a.srcRowBytes, a.h, FlipV, (a.top - a.y) * fy, fy,
                                       a.bottom - a.top + 1, a.destination + a.top * a.rowBytes + a.left,
                                       a.rowBytes, key});
}

// Unrotated: the clip holds only pixels that map inside the object.
template <int D, bool Key, bool Scale, bool MirH, bool FlipV>
void TavBlitStraight(const TavBlitArgs& a) {
    constexpr int perByte = 8 / D;
    const unsigned key = static_cast<unsigned>(a.keyColour);
    const int fx = Scale ? a.fx : 256;
    const int fy = Scale ? a.fy : 256;
    int accV = (a.top - a.y) * fy;
    const int accU0 = (a.left - a.x) * fx;
    for (int Y = a.top; Y <= a.bottom; ++Y, accV += fy) {
        int v = accV >> 8;
        if constexpr (FlipV) v = a.h - 1 - v;
        const std::uint8_t* src = a.pixels + v * a.srcRowBytes;
        std::uint8_t* dst = a.destination + Y * a.rowBytes;
        if constexpr (D == 8 && Key && !Scale && !MirH) {
            TavBlit8KeyRun(src + (a.left - a.x), dst + a.left, a.right - a.left + 1, key);
            continue;
        }
        int accU = accU0;
        auto sample = [&]() {
            int u = accU >> 8;
            if constexpr (MirH) u = a.w - 1 - u;
            accU += fx;
            return TavBlitRead<D>(src, u);
        };
        int X = a.left;
        if constexpr (!Key && D < 8) {
            // Opaque at a packed depth: single pixels up to a byte boundary,
            // then whole destination bytes from perByte samples.
            for (; X <= a.right && (X & (perByte - 1)) != 0; ++X) TavBlitWrite<D>(dst, X, sample());
            for (; X + perByte - 1 <= a.right; X += perByte) {
                unsigned byte = 0;
                for (int i = 0; i < perByte; ++i) byte = (byte << D) | sample();
                dst[(X * D) >> 3] = static_cast<std::uint8_t>(byte);
            }
        }
        for (; X <= a.right; ++X) TavBlitPut<D, Key>(dst, X, sample(), key);
    }
}

// Reference: the pixel-by-pixel form alone (rotated rows walk the whole
// clip), the one the faster rows are checked against.
template <int D, bool Key, int Options, bool Reference = false>
void TavBlitPixels(const TavBlitArgs& a) {
    constexpr bool rot = (Options & TavBlitOptRot) != 0;
    constexpr bool scale = (Options & TavBlitOptScale) != 0;
    constexpr bool mirH = (Options & TavBlitOptMirH) != 0;
    constexpr bool flipV = (Options & TavBlitOptFlipV) != 0;
    if constexpr (rot) {
        if constexpr (D == 8 && !scale && !Reference) {
            if (TavBlit8QuarterTurn<Key, mirH, flipV>(a)) return;
        }
        TavBlitRotated<D, Key, scale, mirH, flipV, Reference>(a);
    } else if constexpr (D == 8 && (scale || mirH) && !Reference) {
        TavBlit8Columns<Key, scale, mirH, flipV>(a);
    } else {
        TavBlitStraight<D, Key, scale, mirH, flipV>(a);
    }
}

template <int D, bool Key, bool Reference, int... Options>
constexpr TavBlitMembers TavBlitFamily(std::integer_sequence<int, Options...>) {
    return TavBlitMembers{&TavBlitPixels<D, Key, Options, Reference>...};
}

template <int D, bool Key, bool Reference = false>
constexpr TavBlitMembers TavBlitFamily() {
    return TavBlitFamily<D, Key, Reference>(std::make_integer_sequence<int, 16>{});
}

// A packed depth: the shared byte copies where there is neither rotation nor scaling.
template <int D, bool Reference = false>
constexpr TavBlitMembers TavBlitPackedFamily() {
    TavBlitMembers members = TavBlitFamily<D, false, Reference>();
    members[0] = &TavBlitPackedPlain;
    members[TavBlitOptFlipV] = &TavBlitPackedFlipV;
    members[TavBlitOptMirH] = &TavBlitPackedMirH;
    members[TavBlitOptMirH | TavBlitOptFlipV] = &TavBlitPackedMirHFlipV;
    return members;
}

constexpr TavBlitMembers TavBlit8Family() {
    TavBlitMembers members = TavBlitFamily<8, false>();
    members[0] = &TavBlit8Plain;
    members[TavBlitOptFlipV] = &TavBlit8FlipV;
    return members;
}

}  // namespace

const TavBlitMembers tavBlit1Members = TavBlitPackedFamily<1>();
const TavBlitMembers tavBlit2Members = TavBlitPackedFamily<2>();
const TavBlitMembers tavBlit4Members = TavBlitPackedFamily<4>();
const TavBlitMembers tavBlit4KeyMembers = TavBlitFamily<4, true>();
const TavBlitMembers tavBlit8Members = TavBlit8Family();
const TavBlitMembers tavBlit8KeyMembers = TavBlitFamily<8, true>();
const TavBlitMembers tavBlit1ReferenceMembers = TavBlitPackedFamily<1, true>();
const TavBlitMembers tavBlit2ReferenceMembers = TavBlitPackedFamily<2, true>();
const TavBlitMembers tavBlit4ReferenceMembers = TavBlitPackedFamily<4, true>();
const TavBlitMembers tavBlit4KeyReferenceMembers = TavBlitFamily<4, true, true>();
const TavBlitMembers tavBlit8ReferenceMembers = TavBlitFamily<8, false, true>();
const TavBlitMembers tavBlit8KeyReferenceMembers = TavBlitFamily<8, true, true>();
