// Adler-32 in 64-byte vectors: sums of absolute differences for a, and each
// chunk's bytes weighted 64 down to 1 for b, by multiply-adds of bytes
// (AVX512BW) or by dot products of bytes straight into 32-bit lanes (VNNI).
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "tav/tav_adler32_sums.h"

namespace {

// Computes the same running Adler-32 over 64-byte chunks in two forms that differ in how they
// weight the bytes for b. Both split the input into blocks, collect vector totals, fold them with
// TavAvx512Sum, pass them to TavAdler32Reduce, and leave the last 0 to 63 bytes to
// TavAdler32Finish. The weights and the block limit are shared, so a change to kChunk must be
// matched in TavAvx512Weights.
constexpr std::size_t kChunk = 64, kBlockChunks = kTavAdlerBlockMax / kChunk;

__attribute__((target("avx512f,avx512bw"))) __m512i TavAvx512Weights() {
    // The arguments run from the highest byte down, so the closing 64 falls on the first byte in
    // memory. All weights fit a signed byte, as the multiply instructions read them.
    return _mm512_set_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,                    //
                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,           //
                           33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,           //
                           49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64);
}

// The sum of the sixteen 32-bit lanes. (Zero-masked forms with every lane
// kept, as GCC 12 warns of an uninitialised value inside its plain shuffle,
// extract and cast, and inside its own reduction, at -O0.)
__attribute__((target("avx512f"))) std::uint32_t TavAvx512Sum(__m512i v) {
    // 0x4e swaps the 256-bit halves and 0xb1 the neighbouring 128-bit lanes. After both additions
    // every 128-bit lane holds the same four partial sums, so extracting lane 0 loses nothing.
    v = _mm512_add_epi32(v, _mm512_maskz_shuffle_i64x2(0xff, v, v, 0x4e));
    v = _mm512_add_epi32(v, _mm512_maskz_shuffle_i64x2(0xff, v, v, 0xb1));
    __m128i h = _mm512_maskz_extracti32x4_epi32(0xf, v, 0);
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4e));
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0xb1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(h));
}

}  // namespace

__attribute__((target("avx512f,avx512bw"))) std::uint32_t TavAdler32Avx512Bw(std::uint32_t adler,
                                                                             const std::uint8_t* data,
                                                                             std::size_t length) {
    std::uint32_t a = adler & 0xffff, b = adler >> 16;
    const __m512i zero = _mm512_setzero_si512(), ones = _mm512_set1_epi16(1), weights = TavAvx512Weights();
    while (length >= kChunk) {
        // Ends a block before the 32-bit lanes could overflow; the vectors start again from zero
        // in the next one, while a and b carry on.
        const std::size_t chunks = length / kChunk < kBlockChunks ? length / kChunk : kBlockChunks;
        __m512i s1 = zero, s1Sums = zero, s2 = zero;
        for (std::size_t c = 0; c < chunks; ++c, data += kChunk) {
            const __m512i d = _mm512_loadu_si512(data);
            // Adds s1 as it stood before this chunk. With three chunks of sums x, y and z, s1Sums
            // ends as 2x + y, the number of later chunks each one is counted in.
            s1Sums = _mm512_add_epi32(s1Sums, s1);
            s1 = _mm512_add_epi32(s1, _mm512_sad_epu8(d, zero));
            // Pairs of products stay below 32,768: 255 (64 + 63).
            s2 = _mm512_add_epi32(s2, _mm512_madd_epi16(_mm512_maddubs_epi16(d, weights), ones));
        }
        // The multiplication by 64 is done in 64 bits, so it cannot wrap.
        TavAdler32Reduce(a, b, chunks * kChunk, TavAvx512Sum(s1),
                         std::uint64_t{kChunk} * TavAvx512Sum(s1Sums) + TavAvx512Sum(s2));
        length -= chunks * kChunk;
    }
    return TavAdler32Finish(a, b, data, length);
}

__attribute__((target("avx512f,avx512bw,avx512vnni"))) std::uint32_t TavAdler32Avx512Vnni(std::uint32_t adler,
                                                                                         const std::uint8_t* data,
                                                                                         std::size_t length) {
    std::uint32_t a = adler & 0xffff, b = adler >> 16;
    const __m512i zero = _mm512_setzero_si512(), weights = TavAvx512Weights();
    while (length >= kChunk) {
        const std::size_t chunks = length / kChunk < kBlockChunks ? length / kChunk : kBlockChunks;
        // Two accumulators keep the dot products of a step independent, so the second need not
        // wait for the first one's result.
        __m512i s1 = zero, s1Sums = zero, s2 = zero, s2Odd = zero;
        std::size_t c = 0;
        for (; c + 2 <= chunks; c += 2, data += 2 * kChunk) {
            const __m512i d0 = _mm512_loadu_si512(data), d1 = _mm512_loadu_si512(data + kChunk);
            s1Sums = _mm512_add_epi32(s1Sums, s1);
            s1 = _mm512_add_epi32(s1, _mm512_sad_epu8(d0, zero));
            s1Sums = _mm512_add_epi32(s1Sums, s1);
            s1 = _mm512_add_epi32(s1, _mm512_sad_epu8(d1, zero));
            // Four products go straight into a 32-bit lane, at most 255 (64 + 63 + 62 + 61) =
            // 63,750 a chunk, which would not fit the signed 16-bit step of the other form.
            s2 = _mm512_dpbusd_epi32(s2, d0, weights);
            s2Odd = _mm512_dpbusd_epi32(s2Odd, d1, weights);
        }
        if (c < chunks) {
            const __m512i d = _mm512_loadu_si512(data);
            s1Sums = _mm512_add_epi32(s1Sums, s1);
            s1 = _mm512_add_epi32(s1, _mm512_sad_epu8(d, zero));
            s2 = _mm512_dpbusd_epi32(s2, d, weights);
            data += kChunk;
        }
        // Joins the chunks weighted in s2Odd; without this b would miss every second chunk's
        // weighted bytes.
        s2 = _mm512_add_epi32(s2, s2Odd);
        TavAdler32Reduce(a, b, chunks * kChunk, TavAvx512Sum(s1),
                         std::uint64_t{kChunk} * TavAvx512Sum(s1Sums) + TavAvx512Sum(s2));
        length -= chunks * kChunk;
    }
    return TavAdler32Finish(a, b, data, length);
}
#endif
