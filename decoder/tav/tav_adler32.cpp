#include "tav/tav_adler32.h"

#include "tav/tav_adler32_sums.h"

namespace {

// Blocks of up to 4,096 bytes in 32 lanes: lane sums and sums of lane sums
// stay well inside 32 bits, and each pass over the lanes is a plain loop
// that compilers vectorise for whatever the target offers.
std::uint32_t TavAdler32Portable(std::uint32_t adler, const std::uint8_t* data, std::size_t length) {
    std::uint32_t a = adler & 0xffff, b = adler >> 16;
    while (length >= 32) {
        const std::size_t chunks = length / 32 < 128 ? length / 32 : 128;
        std::uint32_t sums[32] = {}, carried[32] = {};
        for (std::size_t c = 0; c < chunks; ++c, data += 32) {
            for (int l = 0; l < 32; ++l) carried[l] += sums[l];
            for (int l = 0; l < 32; ++l) sums[l] += data[l];
        }
        std::uint64_t total = 0, weighted = 0, carry = 0;
        for (int l = 0; l < 32; ++l) {
            total += sums[l];
            weighted += static_cast<std::uint64_t>(32 - l) * sums[l];
            carry += carried[l];
        }
        TavAdler32Reduce(a, b, chunks * 32, total, 32 * carry + weighted);
        length -= chunks * 32;
    }
    return TavAdler32Finish(a, b, data, length);
}

struct TavAdler32Table {
    TavAdler32Variant variants[5];
    std::size_t count;
};

TavAdler32Table TavAdler32Build() {
    TavAdler32Table t{{{"portable", TavAdler32Portable, true}}, 1};
#if defined(__x86_64__) || defined(__i386__)
    // The checks include the system's saving of the vector registers.
    __builtin_cpu_init();
    const bool bw = __builtin_cpu_supports("avx512bw");
    t.variants[t.count++] = {"sse2", TavAdler32Sse2, __builtin_cpu_supports("sse2") != 0};
    t.variants[t.count++] = {"avx2", TavAdler32Avx2, __builtin_cpu_supports("avx2") != 0};
    t.variants[t.count++] = {"avx512bw", TavAdler32Avx512Bw, bw};
    t.variants[t.count++] = {"avx512vnni", TavAdler32Avx512Vnni, bw && __builtin_cpu_supports("avx512vnni")};
#endif
    return t;
}

const TavAdler32Table& TavAdler32All() {
    static const TavAdler32Table table = TavAdler32Build();  // built once, thread-safe
    return table;
}

TavAdler32Function TavAdler32Choose() {
    const TavAdler32Table& t = TavAdler32All();
    for (std::size_t i = t.count; i-- > 0;)
        if (t.variants[i].available) return t.variants[i].run;
    return TavAdler32Portable;
}

}  // namespace

std::span<const TavAdler32Variant> TavAdler32Variants() {
    const TavAdler32Table& t = TavAdler32All();
    return {t.variants, t.count};
}

std::uint32_t TavAdler32(std::uint32_t adler, const std::uint8_t* data, std::size_t length) {
    static const TavAdler32Function best = TavAdler32Choose();
    return best(adler, data, length);
}
