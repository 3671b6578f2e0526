// The running Adler-32 of RFC 1950, with vector forms for the instruction
// sets the CPU offers, chosen once at first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The Adler-32 of adler followed by length more bytes; the result's halves
// are always reduced, also for length 0.
std::uint32_t TavAdler32(std::uint32_t adler, const std::uint8_t* data, std::size_t length);

using TavAdler32Function = std::uint32_t (*)(std::uint32_t adler, const std::uint8_t* data, std::size_t length);

struct TavAdler32Variant {
    const char* name;  // "portable", "sse2", "avx2", "avx512bw", "avx512vnni"
    TavAdler32Function run;
    bool available;    // this CPU runs it
};

// Every form built into this library, the portable one first and the
// fastest last; TavAdler32 runs the last available one. For tests and
// benchmarks that race the forms against each other.
std::span<const TavAdler32Variant> TavAdler32Variants();
