// The range decoder's two table routines, once per instruction set: finding
// the slot of a target and adding one occurrence to a table. Each set is a
// struct of static functions that the batch of tav_range_batch.h is built
// over; the wider ones are compiled for their instruction set alone and chosen
// at run time (TavRangeSetup). Sixty-four bytes at a time (AVX-512) measured
// no faster than thirty-two on noise and slower on the other pictures: the
// tables, 260 bytes apart, cross a cache line with every such piece.
//
// Find reads a table in the same pieces that Count writes it, so that a table
// counted a moment ago is read straight from the stores in flight.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAV_RANGE_X86 1
#endif

// Halves every c[0..256] once c[256] reaches 255 (c[256] at most 254 before
// the addition, so no byte ever carries into the next).
inline void TavRangeHalvePlain(std::uint8_t* table) {
    for (int i = 0; i < 256; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, table + i, sizeof word);
        word = (word >> 1) & 0x7F7F7F7F7F7F7F7Fu;
        std::memcpy(table + i, &word, sizeof word);
    }
    table[256] >>= 1;
}

// Portable: a bisection and eight bytes at a time.
struct TavRangeTablesPlain {
    static int Find(const std::uint8_t* t, std::uint32_t target) {
        int lo = 0;
        for (int step = 128; step > 0; step >>= 1) lo += target >= t[lo + step] ? step : 0;
        return lo;
    }
    static void Count(std::uint8_t* table, int slot) {
        int i = slot + 1;
        for (; i + 8 <= 257; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, table + i, sizeof word);
            word += 0x0101010101010101u;
            std::memcpy(table + i, &word, sizeof word);
        }
        for (; i <= 256; ++i) ++table[i];
        if (table[256] >= 255) TavRangeHalvePlain(table);
        table[257] = static_cast<std::uint8_t>(table[256] + 1);
    }
};

#if defined(TAV_RANGE_X86)

// Sixteen bytes at a time: every x86-64 has these.
struct TavRangeTablesSse2 {
    // t[i] <= target when t[i] minus target saturates to 0. The sixteen
    // comparisons are added pairwise, not one after the other, so that the
    // count is ready a few additions after the last load; t[0] is counted and
    // taken off.
    [[gnu::target("sse2")]] static int Find(const std::uint8_t* t, std::uint32_t target) {
        const __m128i key = _mm_set1_epi8(static_cast<char>(target));
        const __m128i zero = _mm_setzero_si128();
        __m128i hit[16];
        for (int i = 0; i < 16; ++i)
            hit[i] = _mm_cmpeq_epi8(
                _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * i)), key), zero);
        for (int width = 8; width > 0; width >>= 1)
            for (int i = 0; i < width; ++i) hit[i] = _mm_add_epi8(hit[i], hit[i + width]);
        const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(zero, hit[0]), zero);
        return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4) - 1;
    }

    // Bytes compare as signed after flipping their top bit. Every piece is
    // counted, without a loop exit to mispredict, but the last alone for the
    // context's own pair in slots 254 and 255, which runs hit.
    [[gnu::target("sse2")]] static void Count(std::uint8_t* table, int slot) {
        const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
        const __m128i above = _mm_set1_epi8(static_cast<char>(slot ^ 0x80));
        const __m128i one = _mm_set1_epi8(1);
        const __m128i sixteen = _mm_set1_epi8(16);
        const int start = slot >= 240 ? 240 : 0;
        __m128i index = _mm_xor_si128(_mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                                   _mm_set1_epi8(static_cast<char>(start))),
                                      flip);
        for (int i = start; i < 256; i += 16) {
            __m128i* p = reinterpret_cast<__m128i*>(table + i);
            const __m128i grow = _mm_and_si128(_mm_cmpgt_epi8(index, above), one);
            _mm_storeu_si128(p, _mm_add_epi8(_mm_loadu_si128(p), grow));
            index = _mm_add_epi8(index, sixteen);
        }
        ++table[256];
        if (table[256] >= 255) {
            const __m128i low7 = _mm_set1_epi8(0x7F);
            for (int i = 0; i < 256; i += 16) {
                __m128i* p = reinterpret_cast<__m128i*>(table + i);
                _mm_storeu_si128(p, _mm_and_si128(_mm_srli_epi16(_mm_loadu_si128(p), 1), low7));
            }
            table[256] >>= 1;
        }
        table[257] = static_cast<std::uint8_t>(table[256] + 1);
    }
};

// Thirty-two bytes at a time, the comparisons counted as bit masks.
struct TavRangeTablesAvx2 {
    [[gnu::target("avx2,popcnt")]] static int Find(const std::uint8_t* t, std::uint32_t target) {
        const __m256i key = _mm256_set1_epi8(static_cast<char>(target));
        int count[8];
        for (int i = 0; i < 8; ++i) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 32 * i));
            const __m256i atOrBelow = _mm256_cmpeq_epi8(_mm256_max_epu8(v, key), key);
            count[i] = __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(atOrBelow)));
        }
        return ((count[0] + count[1]) + (count[2] + count[3])) + ((count[4] + count[5]) + (count[6] + count[7])) - 1;
    }

    // Every piece, without a loop exit to mispredict, but the last alone for
    // the context's own pair in slots 254 and 255, which runs hit.
    [[gnu::target("avx2,popcnt")]] static void Count(std::uint8_t* table, int slot) {
        const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
        const __m256i above = _mm256_set1_epi8(static_cast<char>(slot ^ 0x80));
        const __m256i one = _mm256_set1_epi8(1);
        const __m256i step = _mm256_set1_epi8(32);
        const int start = slot >= 254 ? 224 : 0;
        __m256i index = _mm256_xor_si256(
            _mm256_add_epi8(_mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                             21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31),
                            _mm256_set1_epi8(static_cast<char>(start))),
            flip);
        for (int i = start; i < 256; i += 32) {
            __m256i* p = reinterpret_cast<__m256i*>(table + i);
            const __m256i grow = _mm256_and_si256(_mm256_cmpgt_epi8(index, above), one);
            _mm256_storeu_si256(p, _mm256_add_epi8(_mm256_loadu_si256(p), grow));
            index = _mm256_add_epi8(index, step);
        }
        ++table[256];
        if (table[256] >= 255) {
            const __m256i low7 = _mm256_set1_epi8(0x7F);
            for (int i = 0; i < 256; i += 32) {
                __m256i* p = reinterpret_cast<__m256i*>(table + i);
                _mm256_storeu_si256(p, _mm256_and_si256(_mm256_srli_epi16(_mm256_loadu_si256(p), 1), low7));
            }
            table[256] >>= 1;
        }
        table[257] = static_cast<std::uint8_t>(table[256] + 1);
    }
};

#endif
