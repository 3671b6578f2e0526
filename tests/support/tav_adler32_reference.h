// The plain form of the Adler-32, reducing after every byte: what the
// decoder's block-wise and vector forms must equal, for the tests and fuzz
// targets.
#pragma once

#include <cstddef>
#include <cstdint>

inline std::uint32_t TavAdler32Reference(std::uint32_t adler, const std::uint8_t* data, std::size_t length) {
    std::uint32_t a = (adler & 0xffff) % 65521, b = (adler >> 16) % 65521;
    for (std::size_t i = 0; i < length; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}
