// Samples of 1, 2 and 4 bits spread to one byte each.
#pragma once

#include <cstdint>

// Writes `samples` values of `depth` bits (1, 2 or 4) from the packed row,
// the leftmost from the most significant bits of each byte, one per byte of
// out. Reads only the bytes that hold those samples.
void TavPngUnpackBits(const std::uint8_t* packed, int samples, int depth, std::uint8_t* out);
