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

template <int D, bool Key, int Options>
void TavBlitPixels(const TavBlitArgs& a) {
    constexpr bool rot = (Options & TavBlitOptRot) != 0;
    constexpr bool scale = (Options & TavBlitOptScale) != 0;
    constexpr bool mirH = (Options & TavBlitOptMirH) != 0;
    constexpr bool flipV = (Options & TavBlitOptFlipV) != 0;
    if constexpr (rot) {
        TavBlitRotated<D, Key, scale, mirH, flipV>(a);
    } else {
        TavBlitStraight<D, Key, scale, mirH, flipV>(a);
    }
}

template <int D, bool Key, int... Options>
constexpr TavBlitMembers TavBlitFamily(std::integer_sequence<int, Options...>) {
    return TavBlitMembers{&TavBlitPixels<D, Key, Options>...};
}

template <int D, bool Key>
constexpr TavBlitMembers TavBlitFamily() {
    return TavBlitFamily<D, Key>(std::make_integer_sequence<int, 16>{});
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
