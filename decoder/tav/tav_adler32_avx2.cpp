// Adler-32 in 32-byte vectors: sums of absolute differences for a, and each
// chunk's bytes weighted 32 down to 1 by multiply-adds for b.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "tav/tav_adler32_sums.h"

namespace {

// Adds up the Adler-32 of a buffer in blocks of 32-byte chunks, keeping a block's totals in 32-bit
// vector lanes. TavAvx2Sum folds such a vector into one number, TavAdler32Reduce takes the totals
// into a and b after each block, and TavAdler32Finish gets the last 0 to 31 bytes. AVX2
// instructions run here without a check, so the caller must test the CPU first, as
// TavAdler32Choose does.
__attribute__((target("avx2"))) std::uint32_t TavAvx2Sum(__m256i v) {
    __m128i h = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4e));
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0xb1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(h));
}

}  // namespace

__attribute__((target("avx2"))) std::uint32_t TavAdler32Avx2(std::uint32_t adler, const std::uint8_t* data,
                                                             std::size_t length) {
    constexpr std::size_t kChunk = 32, kBlockChunks = kTavAdlerBlockMax / kChunk;
    std::uint32_t a = adler & 0xffff, b = adler >> 16;
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi16(1);
    // The first byte weighs 32 because b counts it once for itself and once for each of the 31
    // bytes after it.
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,  //
                                             16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    while (length >= kChunk) {
        const std::size_t chunks = length / kChunk < kBlockChunks ? length / kChunk : kBlockChunks;
        __m256i s1 = zero, s1Sums = zero, s2 = zero;
        std::size_t c = 0;
        // Two chunks a step: a pair of products is at most 255 (32 + 31),
        // so two chunks' pairs still add up below 32,768 in 16 bits.
        for (; c + 2 <= chunks; c += 2, data += 2 * kChunk) {
            const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
            const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + kChunk));
            // Must come before s1 grows: s1Sums gathers the totals of the earlier chunks, whose
            // bytes b counts 32 more times for this chunk.
            s1Sums = _mm256_add_epi32(s1Sums, s1);
            s1 = _mm256_add_epi32(s1, _mm256_sad_epu8(d0, zero));
            s1Sums = _mm256_add_epi32(s1Sums, s1);
            s1 = _mm256_add_epi32(s1, _mm256_sad_epu8(d1, zero));
            // The data goes first because maddubs reads its first operand as unsigned and its
            // second as signed.
            const __m256i pairs =
                _mm256_add_epi16(_mm256_maddubs_epi16(d0, weights), _mm256_maddubs_epi16(d1, weights));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(pairs, ones));
        }
        // Takes the odd chunk: a block of 3 runs one pair, then this.
        if (c < chunks) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
            s1Sums = _mm256_add_epi32(s1Sums, s1);
            s1 = _mm256_add_epi32(s1, _mm256_sad_epu8(d, zero));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_maddubs_epi16(d, weights), ones));
            data += kChunk;
        }
        TavAdler32Reduce(a, b, chunks * kChunk, TavAvx2Sum(s1),
                         std::uint64_t{kChunk} * TavAvx2Sum(s1Sums) + TavAvx2Sum(s2));
        length -= chunks * kChunk;
    }
    return TavAdler32Finish(a, b, data, length);
}
#endif
