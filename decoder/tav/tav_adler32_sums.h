// What every form of the Adler-32 shares: the modulus, how many bytes may be
// summed before reducing, and the bytes after the last whole vector.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kTavAdlerBase = 65521;

// Bytes summed between reductions: from a and b below the base, b's growth
// over this many bytes of 0xFF still fits 32 bits, and so does every lane
// sum the vector forms keep within a block.
constexpr std::size_t kTavAdlerBlockMax = 5552;

// Sums a few bytes one at a time (fewer than kTavAdlerBlockMax) and returns
// the reduced result.
inline std::uint32_t TavAdler32Finish(std::uint32_t a, std::uint32_t b, const std::uint8_t* data,
                                      std::size_t length) {
    while (length-- > 0) {
        a += *data++;
        b += a;
    }
    return (b % kTavAdlerBase) << 16 | (a % kTavAdlerBase);
}

// Adds a block's sums to a and b and reduces them: n bytes, total the sum of
// the bytes, weighted the part of b's increase beyond n a.
inline void TavAdler32Reduce(std::uint32_t& a, std::uint32_t& b, std::uint64_t n, std::uint64_t total,
                             std::uint64_t weighted) {
    b = static_cast<std::uint32_t>((b + n * a + weighted) % kTavAdlerBase);
    a = static_cast<std::uint32_t>((a + total) % kTavAdlerBase);
}

#if defined(__x86_64__) || defined(__i386__)
std::uint32_t TavAdler32Sse2(std::uint32_t adler, const std::uint8_t* data, std::size_t length);
std::uint32_t TavAdler32Avx2(std::uint32_t adler, const std::uint8_t* data, std::size_t length);
std::uint32_t TavAdler32Avx512Bw(std::uint32_t adler, const std::uint8_t* data, std::size_t length);
std::uint32_t TavAdler32Avx512Vnni(std::uint32_t adler, const std::uint8_t* data, std::size_t length);
#endif
