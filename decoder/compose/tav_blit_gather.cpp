// The column table and the row gathers of depth 8. Columns are monotonic
// (rising, or falling when mirrored), so a block's columns lie between its
// first and last; every gather stores each finished block into all the
// destination rows that read the same source row.
#include "compose/tav_blit_gather.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAV_GATHER_X86 1
#endif

void TavBlit8KeyRun(const std::uint8_t* run, std::uint8_t* out, int count, unsigned key) {
    if (key > 255) {
        std::memcpy(out, run, static_cast<std::size_t>(count));
        return;
    }
    // Eight at a time: the bytes that differ from the key are found without
    // a branch per pixel.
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

int TavGatherBest() {
#if defined(TAV_GATHER_X86)
    static const int best = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw")
                                ? TavGatherPermute
                            : __builtin_cpu_supports("ssse3") ? TavGatherShuffle
                                                              : TavGatherPlain;
    return best;
#else
    return TavGatherPlain;
#endif
}

namespace {

void TavMakeShuffles(TavColumnTable& t) {
    for (int b = 0; b * 16 < t.count; ++b) {
        const int n = std::min(16, t.count - b * 16);
        const int c0 = t.column[b * 16], c1 = t.column[b * 16 + n - 1];
        const int low = std::min(c0, c1), high = std::max(c0, c1);
        // The bytes read from the least column must stay inside the row.
        const bool wide = high - low >= 16;
        const bool shuffled = n == 16 && high - low < 32 && low + (wide ? 32 : 16) <= t.srcRowBytes;
        t.base16[b] = static_cast<std::int16_t>(shuffled ? low : -1);
        t.wide[b] = wide;
        for (int i = 0; i < 16; ++i) {
            const int k = shuffled ? t.column[b * 16 + i] - low : 0;
            t.shuffle[b * 16 + i] = static_cast<std::uint8_t>(k < 16 ? k : 0x80);
            t.shuffleHigh[b * 16 + i] = static_cast<std::uint8_t>(k < 16 ? 0x80 : k - 16);
        }
    }
}

// The low n bits set, n clamped to [0, 64].
std::uint64_t TavLowBits(int n) {
    if (n <= 0) return 0;
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

void TavMakePermutes(TavColumnTable& t) {
    for (int b = 0; b * 64 < t.count; ++b) {
        const int n = std::min(64, t.count - b * 64);
        const int c0 = t.column[b * 64], c1 = t.column[b * 64 + n - 1];
        const int low = std::min(c0, c1), span = std::max(c0, c1) - low;
        t.base64[b] = static_cast<std::int16_t>(low);
        // Window k is read only when some column lies in it.
        for (int k = 0; k < 4; ++k)
            t.loadMask[b][k] = 64 * k <= span ? TavLowBits(t.srcRowBytes - low - 64 * k) : 0;
        t.storeMask[b] = TavLowBits(n);
        for (int i = 0; i < 64; ++i)
            t.offset[b * 64 + i] = static_cast<std::uint8_t>(t.column[b * 64 + i] - low);
    }
}

// The groups of destination rows that read one source row, top down.
class TavRowGroups {
public:
    explicit TavRowGroups(const TavGatherRowSteps& s) : s_(s), acc_(s.acc), dst_(s.dst) {}

    // The next group's source row, first destination row and size; false
    // after the last.
    bool Next(const std::uint8_t*& src, std::uint8_t*& dst, int& rows) {
        if (done_ >= s_.count) return false;
        const int v = acc_ >> 8;
        rows = 1;
        for (acc_ += s_.fy; done_ + rows < s_.count && (acc_ >> 8) == v; acc_ += s_.fy) ++rows;
        src = s_.pixels + (s_.flip ? s_.h - 1 - v : v) * s_.srcRowBytes;
        dst = dst_;
        dst_ += rows * s_.rowBytes;
        done_ += rows;
        return true;
    }

private:
    const TavGatherRowSteps s_;  // a copy: the stores may alias the caller's
    int acc_;
    std::uint8_t* dst_;
    int done_ = 0;
};

void TavGatherPlainRow(const std::uint8_t* src, const TavColumnTable& t, int from, int to, std::uint8_t* out) {
    for (int i = from; i < to; ++i) out[i] = src[t.column[i]];
}

#if defined(TAV_GATHER_X86)
__attribute__((target("ssse3"))) void TavGatherShuffledRow(const std::uint8_t* src, const TavColumnTable& t,
                                                           std::uint8_t* out) {
    for (int b = 0; b * 16 < t.count; ++b) {
        if (t.base16[b] < 0) {
            TavGatherPlainRow(src, t, b * 16, std::min(b * 16 + 16, t.count), out);
            continue;
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t.base16[b]));
        const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(t.shuffle + b * 16));
        __m128i samples = _mm_shuffle_epi8(bytes, order);
        if (t.wide[b]) {
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t.base16[b] + 16));
            const __m128i orderHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(t.shuffleHigh + b * 16));
            samples = _mm_or_si128(samples, _mm_shuffle_epi8(high, orderHigh));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b * 16), samples);
    }
}

#define TAV_PERMUTE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// 64 bytes from `at` in the row, `mask` the ones inside it: loaded whole
// while they lie in the object (a masked load waits for the stores before
// it), else under the mask, leaving the bytes past the object unread.
TAV_PERMUTE_TARGET inline __m512i TavWindow(std::uint64_t mask, const std::uint8_t* at, const std::uint8_t* end) {
    if (!mask) return _mm512_setzero_si512();
    return end - at >= 64 ? _mm512_loadu_si512(at) : _mm512_maskz_loadu_epi8(mask, at);
}

// One block of 64 columns, its table entries copied into locals (the
// stores may alias anything reached through a pointer).
struct TavPermuteBlock {
    __m512i offsets;
    std::uint64_t masks[4];
    std::uint64_t store;
    int base;
};

// The block's columns of source row src: its windows loaded under their
// masks (nothing read past the row), two-source byte permutes by the
// offsets' low seven bits, the offset's top bit choosing between the first
// and second 128 bytes; then stored under the block's mask, less the keyed
// pixels, into `rows` rows from out.
// Whole: every window the blocks use lies inside the object, read without
// masks or tests.
template <bool Key, bool Repeat, bool Whole>
TAV_PERMUTE_TARGET inline __attribute__((always_inline)) void TavPermuteBlockRows(
    const TavPermuteBlock& k, const std::uint8_t* src, const std::uint8_t* end, std::uint8_t* out,
    std::ptrdiff_t rowBytes, int rows, __m512i keys) {
    const std::uint8_t* from = src + k.base;
    auto window = [&](int i) TAV_PERMUTE_TARGET {
        if constexpr (Whole) return _mm512_loadu_si512(from + 64 * i);
        else return TavWindow(k.masks[i], from + 64 * i, end);
    };
    __m512i v = _mm512_permutex2var_epi8(window(0), k.offsets, window(1));
    if (k.masks[2]) {
        const __m512i far = _mm512_permutex2var_epi8(window(2), k.offsets, window(3));
        v = _mm512_mask_blend_epi8(_mm512_movepi8_mask(k.offsets), v, far);
    }
    std::uint64_t store = k.store;
    if constexpr (Key) store &= _mm512_cmpneq_epi8_mask(v, keys);
    if constexpr (!Repeat) {
        if (store == ~std::uint64_t{0}) _mm512_storeu_si512(out, v);
        else _mm512_mask_storeu_epi8(out, store, v);
    } else if (store == ~std::uint64_t{0}) {
        for (int r = 0; r < rows; ++r) _mm512_storeu_si512(out + r * rowBytes, v);
    } else {
        for (int r = 0; r < rows; ++r) _mm512_mask_storeu_epi8(out + r * rowBytes, store, v);
    }
}

// Repeat: some destination rows read the same source row as the row above
// (the rows are enlarged); otherwise each row reads its own.
template <int Blocks, bool Key, bool Repeat>
TAV_PERMUTE_TARGET void TavPermuteBlit(const TavColumnTable& t, const TavGatherRowSteps& s) {
    TavPermuteBlock blocks[Blocks];
    for (int b = 0; b < Blocks; ++b) {
        blocks[b].offsets = _mm512_load_si512(t.offset + b * 64);
        for (int k = 0; k < 4; ++k) blocks[b].masks[k] = t.loadMask[b][k];
        blocks[b].store = t.storeMask[b];
        blocks[b].base = t.base64[b];
    }
    const __m512i keys = _mm512_set1_epi8(static_cast<char>(s.key));
    const std::ptrdiff_t rowBytes = s.rowBytes;
    const std::uint8_t* const end = s.pixels + s.srcRowBytes * s.h;
    // The bytes from a row's start that its whole windows reach.
    std::ptrdiff_t reach = 0;
    for (const TavPermuteBlock& k : blocks) reach = std::max<std::ptrdiff_t>(reach, k.base + (k.masks[2] ? 256 : 128));
    auto row = [&](const std::uint8_t* src, std::uint8_t* dst, int rows) TAV_PERMUTE_TARGET {
        if (end - src >= reach) {
#pragma GCC unroll 4
            for (int b = 0; b < Blocks; ++b)
                TavPermuteBlockRows<Key, Repeat, true>(blocks[b], src, end, dst + b * 64, rowBytes, rows, keys);
        } else {
            for (int b = 0; b < Blocks; ++b)
                TavPermuteBlockRows<Key, Repeat, false>(blocks[b], src, end, dst + b * 64, rowBytes, rows, keys);
        }
    };
    if constexpr (Repeat) {
        TavRowGroups groups(s);
        const std::uint8_t* src;
        std::uint8_t* dst;
        int rows;
        while (groups.Next(src, dst, rows)) row(src, dst, rows);
    } else {
        const TavGatherRowSteps steps = s;
        std::uint8_t* dst = steps.dst;
        for (int i = 0, acc = steps.acc; i < steps.count; ++i, acc += steps.fy, dst += rowBytes) {
            const int v = acc >> 8;
            row(steps.pixels + (steps.flip ? steps.h - 1 - v : v) * steps.srcRowBytes, dst, 1);
        }
    }
}

template <bool Key, bool Repeat>
void TavPermuteBlit(const TavColumnTable& t, const TavGatherRowSteps& s) {
    switch ((t.count + 63) / 64) {
        case 1: TavPermuteBlit<1, Key, Repeat>(t, s); break;
        case 2: TavPermuteBlit<2, Key, Repeat>(t, s); break;
        case 3: TavPermuteBlit<3, Key, Repeat>(t, s); break;
        default: TavPermuteBlit<4, Key, Repeat>(t, s); break;
    }
}

template <bool Key>
void TavPermuteBlit(const TavColumnTable& t, const TavGatherRowSteps& s) {
    if (s.fy < 256) TavPermuteBlit<Key, true>(t, s);
    else TavPermuteBlit<Key, false>(t, s);
}
#endif

}  // namespace

void TavMakeColumns(const TavBlitArgs& a, int fx, bool mirror, int level, TavColumnTable& t) {
    t.count = a.right - a.left + 1;
    t.level = std::min(level, TavGatherBest());
    t.srcRowBytes = a.srcRowBytes;
    const int acc0 = (a.left - a.x) * fx;
    t.straight = !mirror && fx == 256;
    t.first = acc0 >> 8;
    if (t.straight) return;
    for (int i = 0; i < t.count; ++i) {
        const int u = (acc0 + i * fx) >> 8;
        t.column[i] = static_cast<std::int16_t>(mirror ? a.w - 1 - u : u);
    }
    const int padded = (t.count + 63) & ~63;
    std::fill(t.column + t.count, t.column + padded, t.column[t.count - 1]);
    if (t.level == TavGatherShuffle) TavMakeShuffles(t);
    if (t.level == TavGatherPermute) TavMakePermutes(t);
}

void TavGatherBlit(const TavColumnTable& t, const TavGatherRowSteps& s) {
#if defined(TAV_GATHER_X86)
    if (!t.straight && t.level == TavGatherPermute) {
        if (s.key <= 255) TavPermuteBlit<true>(t, s);
        else TavPermuteBlit<false>(t, s);
        return;
    }
#endif
    const std::size_t count = static_cast<std::size_t>(t.count);
    if (t.straight && s.key > 255) {
        // Opaque 1:1 columns: row copies, every value in a local (the
        // copies may alias anything reached through a pointer).
        const TavGatherRowSteps r = s;
        const std::uint8_t* const pixels = r.pixels + t.first;
        std::uint8_t* dst = r.dst;
        for (int i = 0, acc = r.acc; i < r.count; ++i, acc += r.fy, dst += r.rowBytes) {
            const int v = acc >> 8;
            std::memcpy(dst, pixels + (r.flip ? r.h - 1 - v : v) * r.srcRowBytes, count);
        }
        return;
    }
    alignas(16) std::uint8_t samples[TavBlitMaxSide];
    TavRowGroups groups(s);
    const std::uint8_t* src;
    std::uint8_t* dst;
    int rows;
    while (groups.Next(src, dst, rows)) {
        const std::uint8_t* row = src + t.first;
        if (!t.straight) {
            // Opaque rows are gathered straight into the first row, then copied.
            std::uint8_t* out = s.key > 255 ? dst : samples;
#if defined(TAV_GATHER_X86)
            if (t.level == TavGatherShuffle) {
                TavGatherShuffledRow(src, t, out);
            } else
#endif
            {
                TavGatherPlainRow(src, t, 0, t.count, out);
            }
            row = out;
        }
        for (int r = 0; r < rows; ++r) {
            std::uint8_t* out = dst + r * s.rowBytes;
            if (s.key <= 255) {
                TavBlit8KeyRun(row, out, t.count, s.key);
            } else if (out != row) {
                std::memcpy(out, row, count);
            }
        }
    }
}
