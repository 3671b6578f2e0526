// The members that work pixel by pixel: rotated and scaled placements at
// every depth, the keyed ones, and the mirrored copies of depth 8. Each is one
// instance of TavBlitPixels, so its loop carries only its own options.
//
// The mapping is stepped: per pixel the source column accumulator grows by fx
// (scaled) or the two rotation accumulators by C and -S (pre-multiplied by fx
// and fy when also scaled, in 64 bits since fx reaches 65536), per row the
// scaled source row by fy; every step equals the closed form exactly.
#include <array>
#include <cstring>
#include <utility>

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

// A keyed run of depth-8 pixels, eight at a time: the bytes that differ from
// the key are found without a branch per pixel.
void TavBlit8KeyRun(const std::uint8_t* run, std::uint8_t* out, int count, unsigned key) {
    if (key > 255) {
        std::memcpy(out, run, static_cast<std::size_t>(count));
        return;
    }
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t keys = 0x0101010101010101ull * key;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t s8, d8;
        std::memcpy(&s8, run + i, 8);
        std::memcpy(&d8, out + i, 8);
        const std::uint64_t diff = s8 ^ keys;
        // 0x80 in every byte that differs from the key, then 0xFF.
        const std::uint64_t high = (((diff & low7) + low7) | diff) & ~low7;
        const std::uint64_t take = high | (high - (high >> 7));
        d8 = (d8 & ~take) | (s8 & take);
        std::memcpy(out + i, &d8, 8);
    }
    for (; i < count; ++i) {
        if (run[i] != key) out[i] = run[i];
    }
}

template <int D, bool Key, bool Scale, bool MirH, bool FlipV>
void TavBlitRotated(const TavBlitArgs& a) {
    const unsigned key = static_cast<unsigned>(a.keyColour);
    const int dx0 = a.left - a.x;
    // The source row changes from pixel to pixel: its offset comes from a table.
    std::int32_t rowOffsets[TavBlitMaxSide];
    for (int v = 0, offset = 0; v < a.h; ++v, offset += a.srcRowBytes) rowOffsets[v] = offset;
    constexpr int shift = Scale ? 22 : 14;
    const std::int64_t mx = Scale ? a.fx : 1, my = Scale ? a.fy : 1;
    for (int Y = a.top; Y <= a.bottom; ++Y) {
        const int dy = Y - a.y;
        std::uint8_t* dst = a.destination + Y * a.rowBytes;
        std::int64_t au = mx * (static_cast<std::int64_t>(a.C) * dx0 + static_cast<std::int64_t>(a.S) * dy + 8192);
        std::int64_t av = my * (static_cast<std::int64_t>(a.C) * dy - static_cast<std::int64_t>(a.S) * dx0 + 8192);
        const std::int64_t stepU = mx * a.C, stepV = -my * a.S;
        bool mapped = false;
        for (int X = a.left; X <= a.right; ++X, au += stepU, av += stepV) {
            int u = static_cast<int>(au >> shift);
            int v = static_cast<int>(av >> shift);
            if (static_cast<unsigned>(u) >= static_cast<unsigned>(a.w) ||
                static_cast<unsigned>(v) >= static_cast<unsigned>(a.h)) {
                if (mapped) break;  // the mapped pixels of a row are contiguous
                continue;
            }
            mapped = true;
            if constexpr (MirH) u = a.w - 1 - u;
            if constexpr (FlipV) v = a.h - 1 - v;
            TavBlitPut<D, Key>(dst, X, TavBlitRead<D>(a.pixels + rowOffsets[v], u), key);
        }
    }
}

// Depth 8, neither rotated nor keyed-plain: every row reads the same source
// columns, so they are worked out once. Destination rows that read the same
// source row as the row before reuse its samples; 1:1 rows are straight
// copies; other rows are gathered sixteen columns at a time with a byte
// shuffle where the CPU has one and the sixteen lie within sixteen bytes.
struct TavColumnTable {
    int count = 0;
    bool straight = false;  // source column = first + i
    int first = 0;
    std::int16_t column[TavBlitMaxSide];
    // Per block of 16 columns: its least column, or -1 when the block is
    // gathered one column at a time; whether its columns span 32 bytes
    // rather than 16 (then two loads, each with its shuffle, 0x80 for the
    // columns of the other load).
    std::int16_t base[TavBlitMaxSide / 16];
    bool wide[TavBlitMaxSide / 16];
    alignas(16) std::uint8_t shuffle[TavBlitMaxSide];
    alignas(16) std::uint8_t shuffleHigh[TavBlitMaxSide];
};

template <bool Scale, bool MirH>
void TavMakeColumns(const TavBlitArgs& a, TavColumnTable& t) {
    const int fx = Scale ? a.fx : 256;
    t.count = a.right - a.left + 1;
    for (int i = 0, acc = (a.left - a.x) * fx; i < t.count; ++i, acc += fx) {
        const int u = acc >> 8;
        t.column[i] = static_cast<std::int16_t>(MirH ? a.w - 1 - u : u);
    }
    t.first = t.column[0];
    t.straight = !MirH && fx == 256;
    for (int b = 0; b * 16 < t.count; ++b) {
        const int n = t.count - b * 16 < 16 ? t.count - b * 16 : 16;
        int low = t.column[b * 16], high = low;
        for (int i = 1; i < n; ++i) {
            low = t.column[b * 16 + i] < low ? t.column[b * 16 + i] : low;
            high = t.column[b * 16 + i] > high ? t.column[b * 16 + i] : high;
        }
        // The bytes read from the least column must stay inside the row.
        const bool wide = high - low >= 16;
        const bool shuffled = n == 16 && high - low < 32 && low + (wide ? 32 : 16) <= a.srcRowBytes;
        t.base[b] = static_cast<std::int16_t>(shuffled ? low : -1);
        t.wide[b] = wide;
        for (int i = 0; i < 16; ++i) {
            const int k = shuffled ? t.column[b * 16 + i] - low : 0;
            t.shuffle[b * 16 + i] = static_cast<std::uint8_t>(k < 16 ? k : 0x80);
            t.shuffleHigh[b * 16 + i] = static_cast<std::uint8_t>(k < 16 ? 0x80 : k - 16);
        }
    }
}

void TavGatherPlain(const std::uint8_t* src, const TavColumnTable& t, int from, int to, std::uint8_t* out) {
    for (int i = from; i < to; ++i) out[i] = src[t.column[i]];
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) void TavGatherShuffled(const std::uint8_t* src, const TavColumnTable& t,
                                                        std::uint8_t* out) {
    for (int b = 0; b * 16 < t.count; ++b) {
        if (t.base[b] < 0) {
            TavGatherPlain(src, t, b * 16, b * 16 + 16 < t.count ? b * 16 + 16 : t.count, out);
            continue;
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t.base[b]));
        const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(t.shuffle + b * 16));
        __m128i samples = _mm_shuffle_epi8(bytes, order);
        if (t.wide[b]) {
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t.base[b] + 16));
            const __m128i orderHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(t.shuffleHigh + b * 16));
            samples = _mm_or_si128(samples, _mm_shuffle_epi8(high, orderHigh));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b * 16), samples);
    }
}
bool TavHasShuffle() { return __builtin_cpu_supports("ssse3"); }
#else
void TavGatherShuffled(const std::uint8_t* src, const TavColumnTable& t, std::uint8_t* out) {
    TavGatherPlain(src, t, 0, t.count, out);
}
bool TavHasShuffle() { return false; }
#endif

template <bool Key, bool Scale, bool MirH, bool FlipV>
void TavBlit8Columns(const TavBlitArgs& a) {
    TavColumnTable t;
    TavMakeColumns<Scale, MirH>(a, t);
    const bool shuffle = !t.straight && TavHasShuffle();
    const unsigned key = static_cast<unsigned>(a.keyColour);
    const int fy = Scale ? a.fy : 256;
    alignas(16) std::uint8_t samples[TavBlitMaxSide + 16];
    const std::uint8_t* row = nullptr;
    int lastV = -1;
    for (int Y = a.top, accV = (a.top - a.y) * fy; Y <= a.bottom; ++Y, accV += fy) {
        int v = accV >> 8;
        if constexpr (FlipV) v = a.h - 1 - v;
        std::uint8_t* dst = a.destination + Y * a.rowBytes + a.left;
        if (v != lastV) {
            const std::uint8_t* src = a.pixels + v * a.srcRowBytes;
            if (t.straight) {
                row = src + t.first;
            } else {
                if (shuffle) TavGatherShuffled(src, t, samples);
                else TavGatherPlain(src, t, 0, t.count, samples);
                row = samples;
            }
            lastV = v;
        }
        if constexpr (Key) {
            TavBlit8KeyRun(row, dst, t.count, key);
        } else {
            std::memcpy(dst, row, static_cast<std::size_t>(t.count));
        }
    }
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

// Reference: the pixel-by-pixel form alone, the one the faster rows are checked against.
template <int D, bool Key, int Options, bool Reference = false>
void TavBlitPixels(const TavBlitArgs& a) {
    constexpr bool rot = (Options & TavBlitOptRot) != 0;
    constexpr bool scale = (Options & TavBlitOptScale) != 0;
    constexpr bool mirH = (Options & TavBlitOptMirH) != 0;
    constexpr bool flipV = (Options & TavBlitOptFlipV) != 0;
    if constexpr (rot) {
        TavBlitRotated<D, Key, scale, mirH, flipV>(a);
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
template <int D>
constexpr TavBlitMembers TavBlitPackedFamily() {
    TavBlitMembers members = TavBlitFamily<D, false>();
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
const TavBlitMembers tavBlit8ReferenceMembers = TavBlitFamily<8, false, true>();
const TavBlitMembers tavBlit8KeyReferenceMembers = TavBlitFamily<8, true, true>();
