// Adler-32 in 16-byte vectors: chunks of 32 bytes, sums of absolute
// differences for a, and per-position byte sums in 16-bit lanes weighted
// once per block.
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include "tav/tav_adler32_sums.h"

namespace {

// Computes the running Adler-32 with SSE2, which has no multiply-add for bytes. The main loop
// therefore just adds bytes up by their position in the 32-byte chunk, and the weights are applied
// once at the end of a block. TavSse2Sum folds the totals for TavAdler32Reduce, and
// TavAdler32Finish takes the last 0 to 31 bytes.
__attribute__((target("sse2"))) std::uint32_t TavSse2Sum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4e));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xb1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
}

}  // namespace

__attribute__((target("sse2"))) std::uint32_t TavAdler32Sse2(std::uint32_t adler, const std::uint8_t* data,
                                                             std::size_t length) {
    constexpr std::size_t kChunk = 32;
    // A position's byte sum stays below 32,768 for the signed multiply.
    constexpr std::size_t kBlockChunks = 128;
    std::uint32_t a = adler & 0xffff, b = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    const __m128i w0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
    const __m128i w1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i w2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i w3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (length >= kChunk) {
        // At 128 chunks a position's sum reaches at most 128 x 255 = 32,640; one more chunk could
        // make it 32,895, which the signed multiply would read as negative.
        const std::size_t chunks = length / kChunk < kBlockChunks ? length / kChunk : kBlockChunks;
        __m128i s1 = zero, s1Sums = zero;
        __m128i p0 = zero, p1 = zero, p2 = zero, p3 = zero;
        for (std::size_t c = 0; c < chunks; ++c, data += kChunk) {
            const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
            s1Sums = _mm_add_epi32(s1Sums, s1);
            s1 = _mm_add_epi32(s1, _mm_add_epi32(_mm_sad_epu8(d0, zero), _mm_sad_epu8(d1, zero)));
            // Interleaving with zero widens the bytes to 16 bits. p0 to p3 hold positions 0-7,
            // 8-15, 16-23 and 24-31, in step with w0 to w3.
            p0 = _mm_add_epi16(p0, _mm_unpacklo_epi8(d0, zero));
            p1 = _mm_add_epi16(p1, _mm_unpackhi_epi8(d0, zero));
            p2 = _mm_add_epi16(p2, _mm_unpacklo_epi8(d1, zero));
            p3 = _mm_add_epi16(p3, _mm_unpackhi_epi8(d1, zero));
        }
        // A lane gets at most 32,640 (32 + 31) = 2,056,320 from one multiply-add, far inside 32
        // bits.
        const __m128i weighted = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(p0, w0), _mm_madd_epi16(p1, w1)),
                                               _mm_add_epi32(_mm_madd_epi16(p2, w2), _mm_madd_epi16(p3, w3)));
        TavAdler32Reduce(a, b, chunks * kChunk, TavSse2Sum(s1),
                         std::uint64_t{kChunk} * TavSse2Sum(s1Sums) + TavSse2Sum(weighted));
        length -= chunks * kChunk;
    }
    return TavAdler32Finish(a, b, data, length);
}
#endif
