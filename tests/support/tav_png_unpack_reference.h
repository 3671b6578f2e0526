// The plain form of the decoder's sample unpacking, one sample at a time:
// what the table-driven form must equal, for the tests and fuzz targets.
#pragma once

#include <cstdint>

inline void TavPngUnpackBitsReference(const std::uint8_t* packed, int samples, int depth, std::uint8_t* out) {
    const int perByte = 8 / depth, mask = (1 << depth) - 1;
    for (int i = 0; i < samples; ++i) {
        const int shift = 8 - depth * (i % perByte + 1);
        out[i] = static_cast<std::uint8_t>((packed[i / perByte] >> shift) & mask);
    }
}
