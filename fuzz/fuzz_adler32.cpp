// Every Adler-32 form this CPU runs against the plain one: the input gives
// the start value, whether the data is the rest of the input or a run of
// 0xFF of a given length, and where to split it for a chained call.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tav/tav_adler32.h"
#include "tav_adler32_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const std::uint32_t start = static_cast<std::uint32_t>(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3];
    const std::size_t split = static_cast<std::size_t>(data[4] << 8 | data[5]);
    const bool ones = data[6] & 1;
    data += 7;
    size -= 7;
    // A buffer of exactly the bytes summed, so that the sanitizer sees any
    // read past them; runs of 0xFF are as long as the next two bytes say.
    std::vector<std::uint8_t> bytes(data, data + size);
    if (ones) bytes.assign(size >= 2 ? static_cast<std::size_t>(data[0] << 8 | data[1]) : 0, 0xFF);
    const std::size_t n = bytes.size(), first = n == 0 ? 0 : split % (n + 1);
    const std::uint32_t expected = TavAdler32Reference(start, bytes.data(), n);
    for (const TavAdler32Variant& v : TavAdler32Variants()) {
        if (!v.available) continue;
        if (v.run(start, bytes.data(), n) != expected) __builtin_trap();
        if (v.run(v.run(start, bytes.data(), first), bytes.data() + first, n - first) != expected) __builtin_trap();
    }
    if (TavAdler32(start, bytes.data(), n) != expected) __builtin_trap();
    return 0;
}
