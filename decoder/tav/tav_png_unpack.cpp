// Packed samples are spread a whole byte at a time: a table, built at
// compile time, holds for every byte value the samples it carries, in
// output order, in one little-endian word; the row's last, partly used byte
// is taken sample by sample.
#include "tav/tav_png_unpack.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

template <int Depth>
constexpr std::array<std::uint64_t, 256> TavPngSpreadTable() {
    constexpr int perByte = 8 / Depth;
    std::array<std::uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        std::uint64_t word = 0;
        for (int k = 0; k < perByte; ++k) {
            const std::uint64_t sample = (b >> (8 - Depth * (k + 1))) & ((1 << Depth) - 1);
            word |= sample << (8 * k);
        }
        table[b] = word;
    }
    return table;
}

// Little-endian words as bytes in memory order, whatever the host's order.
inline void TavPngStoreWord(std::uint8_t* out, std::uint64_t word, int n) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &word, static_cast<std::size_t>(n));
    } else {
        for (int k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
}

template <int Depth>
void TavPngSpread(const std::uint8_t* packed, int samples, std::uint8_t* out) {
    static constexpr std::array<std::uint64_t, 256> table = TavPngSpreadTable<Depth>();
    constexpr int perByte = 8 / Depth;
    const int whole = samples / perByte;
    for (int i = 0; i < whole; ++i) TavPngStoreWord(out + i * perByte, table[packed[i]], perByte);
    const int rest = samples - whole * perByte;
    if (rest > 0) TavPngStoreWord(out + whole * perByte, table[packed[whole]], rest);
}

}  // namespace

void TavPngUnpackBits(const std::uint8_t* packed, int samples, int depth, std::uint8_t* out) {
    switch (depth) {
        case 1:
            TavPngSpread<1>(packed, samples, out);
            break;
        case 2:
            TavPngSpread<2>(packed, samples, out);
            break;
        default:
            TavPngSpread<4>(packed, samples, out);
            break;
    }
}
